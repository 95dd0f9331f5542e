// Throughput of the receive handler Comm1RxChar: block replies fed again and again through an
// in-memory port, whole and in the smaller pieces a serial driver hands over.
//
//   downsight_bench_rx [replies]      (default 2000 per piece size)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "link/DeviceLink.h"

namespace {

constexpr int kDefaultReplies = 2000;
constexpr int kMaxReplies = 1000000;

// The port holds a pointer to the loaded bytes and copies nothing, so the caller's buffer must
// outlive its use. Load rewinds to the start, which lets the same frame be fed again without being
// rebuilt.
class MemoryPort : public downsight::SerialPort {
 public:
  bool Open(const std::string&) override { return true; }
  void Close() override {}
  bool IsOpen() const override { return true; }
  int64_t Write(const uint8_t*, size_t length) override { return static_cast<int64_t>(length); }
  // A read hands over no more than what is left, moves the position on and returns 0 once the data
  // is used up; it never waits.
  int64_t Read(uint8_t* data, size_t maxLength) override {
    const size_t n = std::min(maxLength, size_ - pos_);
    std::copy(data_ + pos_, data_ + pos_ + n, data);
    pos_ += n;
    return static_cast<int64_t>(n);
  }
  int64_t BytesAvailable() const override { return static_cast<int64_t>(size_ - pos_); }
  void DiscardInput() override { pos_ = size_; }
  // The handler is dropped, so loading data triggers nothing. The benchmark calls Comm1RxChar
  // itself and so decides the size of each event.
  void SetReceivedHandler(std::function<void(int64_t)>) override {}
  void Load(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
    pos_ = 0;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};

// The clock stands still and no events are processed, so the measured time holds no waiting.
class IdleEnvironment : public downsight::LinkEnvironment {
 public:
  uint32_t TickCount() override { return 0; }
  void ProcessMessages(uint32_t) override {}
};

// The reply is five leading bytes, one block of data and a check byte, the XOR of all bytes before
// it; the XOR over the finished frame is therefore 0. The data pattern starts 7, 38, 69 and,
// because 31 is odd, runs through all 256 byte values before it repeats.
std::vector<uint8_t> BlockReply() {
  std::vector<uint8_t> f{0x37, 0x40, 0x00, 0x05, 0x00};
  for (int i = 0; i < downsight::kBlockSize; ++i) f.push_back(static_cast<uint8_t>(i * 31 + 7));
  uint8_t x = 0;
  for (uint8_t b : f) x ^= b;
  f.push_back(x);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int replies = kDefaultReplies;
  if (argc > 1) replies = std::max(1, std::min(kMaxReplies, std::atoi(argv[1])));
  const std::vector<uint8_t> frame = BlockReply();

  IdleEnvironment env;
  MemoryPort port;
  downsight::DeviceLink link(env);
  link.SetComm1(&port);
  link.PortNumber = 1;

  std::printf("Comm1RxChar, bulk mode, %d block replies of %d bytes per piece size\n", replies,
              downsight::kBlockFrameLength);
  for (const size_t piece :
       {static_cast<size_t>(downsight::kBlockFrameLength), size_t{4096}, size_t{512}, size_t{32}}) {
    int completed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < replies; ++r) {
      // Set anew before each reply, together with the restart below, so that a reply doesn't
      // depend on the state the previous one left.
      link.BulkReceive = 1;
      link.FinishCommandFrame(9);  // restarts reply assembly as every send does
      port.Load(frame.data(), frame.size());
      // The last piece is cut to what remains. For 8198 bytes, pieces of 4096 make two full events
      // and one of 6 bytes; pieces of 32 make 256 full events and one of 6.
      for (size_t at = 0; at < frame.size(); at += piece)
        link.Comm1RxChar(static_cast<int32_t>(std::min(piece, frame.size() - at)));
      // Adding the flag after the last piece counts the replies that were assembled completely.
      // Fewer than the number sent means the rate includes replies that did not finish.
      completed += link.ReplyReady;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double bytes = static_cast<double>(replies) * static_cast<double>(frame.size());
    std::printf("  events of %5zu bytes: %8.1f MB/s (%.0f bytes/s), %d of %d replies complete\n",
                piece, bytes / seconds / 1e6, bytes / seconds, completed, replies);
  }
  return 0;
}
