#pragma once
// The tool's side of the serial protocol: the frames it sends back (acknowledgement, rejection,
// data reply, block reply) and the incremental recognition of the frames the application sends.
//
// Every frame from the application is, from its start byte on: 0x37, code, length L, L bytes,
// checksum, with the XOR of all L + 4 bytes equal to 0. A command frame ends its L bytes with the
// marker A8 55; a data frame carries four parameters, A8 55 and its data block. Bytes before a
// start byte (the application sends FF FF) are skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace downsight::sim {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kToolStartByte = 0x37;
constexpr uint8_t kToolAckCode = 0xA1;
constexpr uint8_t kToolRejectCode = 0xA8;
constexpr uint8_t kFrameMarker1 = 0xA8;
constexpr uint8_t kFrameMarker2 = 0x55;
constexpr int kLineBytes = 64;
constexpr int kPageBytes = 512;
constexpr int kBlockBytes = 8192;
constexpr int kLinesPerPageCount = 8;
constexpr int kPagesPerBlockCount = 16;
constexpr int kBlockReplyLength = kBlockBytes + 6;  // 0x37, four header bytes, data, checksum
constexpr int kEepromChunkCount = 16;
constexpr int kEepromChunkIndexLimit = 4;  // a and b run 0..3
constexpr int kCoefficientSetBytes = 232;
// Longest frame the parser assembles: 0x37, code, length 255, 255 bytes, checksum.
constexpr int kMaxRequestLength = 255 + 4;

// The tool's acknowledgement 37 A1 00 01 97 and rejection 37 A8 00 01 9E.
Bytes AckFrame();
Bytes RejectFrame();
// A data reply: 0x37, code, 0x00, count N = data + 1, the data, checksum (XOR of the frame 0).
// The data is cut at 254 bytes, the most a count byte can announce.
Bytes DataReplyFrame(uint8_t code, const uint8_t* data, size_t length);
Bytes DataReplyFrame(uint8_t code, const Bytes& data);
// The answer to a block read: 0x37, the four header bytes, 8192 block bytes, checksum.
Bytes BlockReplyFrame(const uint8_t header[4], const uint8_t* block);

uint8_t XorOf(const uint8_t* data, size_t length);

enum class FrameError {
  None,
  BadChecksum,  // XOR of the frame is not 0
  BadLength,    // length byte does not match the command's layout
  BadMarker,    // A8 55 missing where the layout puts it
  Incomplete,   // assembly abandoned after a pause in the middle of a frame
};

const char* FrameErrorName(FrameError error);

// One frame as it arrived, from its start byte to its checksum.
struct RequestFrame {
  Bytes bytes;
  FrameError error = FrameError::None;

  bool Valid() const { return error == FrameError::None; }
  uint8_t Code() const { return bytes.size() > 1 ? bytes[1] : 0; }
  // Parameter k (0-based) of either layout: the bytes after the length byte.
  uint8_t Parameter(int k) const;
  // Data block of a data frame (the bytes after A8 55, before the checksum); empty otherwise.
  const uint8_t* Data() const;
  size_t DataLength() const;
};

// The length byte a code must carry, or -1 for a code the tool does not know.
int ExpectedLengthByte(uint8_t code);
// Whether a code's frame is a data frame (four parameters, marker, data block).
bool IsDataFrameCode(uint8_t code);

// Assembles frames byte by byte across any number of pieces. A pause longer than the gap inside
// a frame abandons it, so a frame cut short cannot swallow the next one.
class RequestParser {
 public:
  static constexpr uint64_t kInterByteGapUs = 200000;

  // Feeds bytes received at nowUs; completed frames, good or bad, are appended to `out`.
  void Feed(const uint8_t* data, size_t length, uint64_t nowUs, std::vector<RequestFrame>* out);
  void Reset();
  // Bytes dropped while looking for a start byte.
  uint64_t SkippedBytes() const { return skipped_; }

 private:
  void Complete(std::vector<RequestFrame>* out);

  Bytes pending_;
  uint64_t lastByteUs_ = 0;
  uint64_t skipped_ = 0;
};

std::string HexText(const uint8_t* data, size_t length);
inline std::string HexText(const Bytes& bytes) {
  return HexText(bytes.data(), bytes.size());
}

}  // namespace downsight::sim
