/*
 * Builds the tool's reply frames and turns the incoming byte stream into checked request frames.
 * Feed gathers bytes in pending_ until the length byte shows the frame is whole; Complete then
 * judges it and appends it to the caller's vector, bad frames included. RequestFrame's accessors
 * later read the same raw bytes through the same offsets that the checks use.
 */
#include "ToolProtocol.h"

#include <algorithm>
#include <cstdio>

namespace downsight::sim {

namespace {

constexpr size_t kHeadLength = 3;        // 0x37, code, length byte
constexpr size_t kDataMarkerOffset = 7;  // A8 55 of a data frame, from the start byte
constexpr size_t kMaxReplyData = 254;    // count byte 255 = 254 data bytes + 1

// For code 0xA1 the checksum is 37 ^ A1 ^ 00 ^ 01 = 97, which brings the XOR of all five bytes to
// 0.
Bytes ShortFrame(uint8_t code) {
  Bytes f{kToolStartByte, code, 0x00, 0x01};
  f.push_back(XorOf(f.data(), f.size()));
  return f;
}

}  // namespace

uint8_t XorOf(const uint8_t* data, size_t length) {
  uint8_t x = 0;
  for (size_t i = 0; i < length; ++i) x ^= data[i];
  return x;
}

Bytes AckFrame() {
  return ShortFrame(kToolAckCode);
}
Bytes RejectFrame() {
  return ShortFrame(kToolRejectCode);
}

Bytes DataReplyFrame(uint8_t code, const uint8_t* data, size_t length) {
  // Without the cut, 255 data bytes would make length + 1 wrap to a count byte of 0.
  length = std::min(length, kMaxReplyData);
  Bytes f{kToolStartByte, code, 0x00, static_cast<uint8_t>(length + 1)};
  f.insert(f.end(), data, data + length);
  f.push_back(XorOf(f.data(), f.size()));
  return f;
}

Bytes DataReplyFrame(uint8_t code, const Bytes& data) {
  return DataReplyFrame(code, data.data(), data.size());
}

Bytes BlockReplyFrame(const uint8_t header[4], const uint8_t* block) {
  Bytes f;
  f.reserve(kBlockReplyLength);
  f.push_back(kToolStartByte);
  f.insert(f.end(), header, header + 4);
  f.insert(f.end(), block, block + kBlockBytes);
  f.push_back(XorOf(f.data(), f.size()));
  return f;
}

const char* FrameErrorName(FrameError error) {
  switch (error) {
    case FrameError::None:
      return "good";
    case FrameError::BadChecksum:
      return "bad checksum";
    case FrameError::BadLength:
      return "bad length";
    case FrameError::BadMarker:
      return "bad marker";
    case FrameError::Incomplete:
      return "incomplete";
  }
  return "?";
}

// Gives 0 outside the frame, so a caller cannot tell an absent parameter from a zero one.
uint8_t RequestFrame::Parameter(int k) const {
  const size_t i = kHeadLength + static_cast<size_t>(k);
  return k >= 0 && i < bytes.size() ? bytes[i] : 0;
}

// Points into bytes, so the pointer lasts only while the frame lives and its bytes stay unchanged.
const uint8_t* RequestFrame::Data() const {
  return DataLength() > 0 ? bytes.data() + kDataMarkerOffset + 2 : nullptr;
}

size_t RequestFrame::DataLength() const {
  // A 0x20 frame has 74 bytes, giving 74 - 9 - 1 = 64 data bytes. The minimum of ten keeps the
  // unsigned subtraction below from wrapping.
  if (!IsDataFrameCode(Code()) || bytes.size() < kDataMarkerOffset + 3) return 0;
  return bytes.size() - (kDataMarkerOffset + 2) - 1;
}

// The value counts parameters, two marker bytes and any data: 4 + 2 = 6 for identify, 4 + 2 + 64 =
// 0x46 for a chunk, 4 + 2 + 232 = 0xEE for coefficients.
int ExpectedLengthByte(uint8_t code) {
  switch (code) {
    case 0x00:  // identify: four parameters
    case 0x10:  // read line
    case 0x40:  // read block
    case 0x46:  // firmware version
    case 0x47:  // information status
    case 0x54:  // read EEPROM
    case 0x5D:  // read battery
    case 0x74:  // read radio configuration
      return 6;
    case 0x01:  // ping: one parameter
    case 0x08:  // format
      return 3;
    case 0x02:  // live counts: six parameters
      return 8;
    case 0x04:  // erase block: three parameters
    case 0x6E:  // reset
      return 5;
    case 0x20:  // write chunk: 64 data bytes
    case 0x52:  // write EEPROM
    case 0x5E:  // set battery
      return 0x46;
    case 0x5A:  // write coefficients: 232 data bytes
      return 0xEE;
    default:
      return -1;
  }
}

bool IsDataFrameCode(uint8_t code) {
  return code == 0x20 || code == 0x52 || code == 0x5A || code == 0x5E;
}

void RequestParser::Reset() {
  pending_.clear();
}

void RequestParser::Feed(const uint8_t* data, size_t length, uint64_t nowUs,
                         std::vector<RequestFrame>* out) {
  // Runs before the new bytes are taken, so they start a fresh frame. An abandoned frame is
  // reported only by the next call, which may be an empty one. nowUs must not run backwards, since
  // the unsigned difference would wrap.
  if (!pending_.empty() && nowUs - lastByteUs_ > kInterByteGapUs) {
    out->push_back({pending_, FrameError::Incomplete});
    pending_.clear();
  }
  // Empty calls leave the time alone, so polling does not postpone the time-out.
  if (length > 0) lastByteUs_ = nowUs;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = data[i];
    // Only the first byte is tested; a 0x37 inside a frame is ordinary content.
    if (pending_.empty() && b != kToolStartByte) {
      ++skipped_;
      continue;
    }
    pending_.push_back(b);
    if (pending_.size() < kHeadLength) continue;
    // The smallest total is 4 and the test starts at three bytes, so the size cannot step past it
    // unnoticed.
    const size_t total = static_cast<size_t>(pending_[2]) + 4;
    if (pending_.size() == total) Complete(out);
  }
}

void RequestParser::Complete(std::vector<RequestFrame>* out) {
  RequestFrame frame{std::move(pending_), FrameError::None};
  // A moved-from vector has unspecified contents; clearing it makes the parser look for a start
  // byte again.
  pending_.clear();
  const Bytes& f = frame.bytes;
  const uint8_t code = f[1];
  const int expected = ExpectedLengthByte(code);
  const size_t n = f.size();
  // Command frames end their parameters with the marker, data frames put it after four.
  const size_t marker = IsDataFrameCode(code) ? kDataMarkerOffset : n - 3;
  // Only the first failure is recorded, and the checksum goes first because a damaged length or
  // marker means little. Unknown codes skip the length test but still need the marker.
  if (XorOf(f.data(), n) != 0) {
    frame.error = FrameError::BadChecksum;
  } else if (expected >= 0 && f[2] != expected) {
    frame.error = FrameError::BadLength;
  } else if (n < kDataMarkerOffset || marker + 1 >= n - 1 || f[marker] != kFrameMarker1 ||
             f[marker + 1] != kFrameMarker2) {
    frame.error = FrameError::BadMarker;
  }
  out->push_back(std::move(frame));
}

std::string HexText(const uint8_t* data, size_t length) {
  std::string s;
  s.reserve(length * 3);
  char digits[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", data[i]);
    if (i > 0) s.push_back(' ');
    s += digits;
  }
  return s;
}

}  // namespace downsight::sim
