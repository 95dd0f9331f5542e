// The receive handler in both modes. Input: a mode byte (bit 0: bulk), a byte that chooses the
// piece sizes, then the received bytes.
// Properties: the bytes fed in pieces of any size give the same flags, length, checksum and
// ReceiveBuffer as the same bytes fed at once, and the same as the handler's algorithm step by
// step; assembly stays inside the buffer; a valid reply after any bytes is still recognised (at
// once when assembly waits for a start byte, else after the restart of the next send).
#include <algorithm>
#include <array>

#include "FuzzSupport.h"
#include "link/DeviceLink.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

struct Rig {
  FuzzEnvironment env;
  FuzzPort port;
  DeviceLink link{env};
  Rig() { link.SetComm1(&port); }
  // The link as at start, on port 1, in the given mode.
  Rig& Reset(bool bulk) {
    port.DiscardInput();
    link.ReceiveBuffer.fill(0);
    link.ReceiveLength = 0;
    link.ReceiveChecksum = 0;
    link.AckReceived = link.ReplyReady = 0;
    link.PortNumber = 1;
    link.BulkReceive = bulk ? 1 : 0;
    return *this;
  }
  // One received-bytes event with `count` as the handler is told (it may be more than waits).
  void Event(const uint8_t* data, size_t n, int32_t count) {
    port.Queue(data, n);
    link.Comm1RxChar(count);
  }
  void Feed(const Bytes& bytes) {
    Event(bytes.data(), bytes.size(), static_cast<int32_t>(bytes.size()));
  }
};

// The assembly as the handler's steps describe it, on a state of its own; bytes beyond the buffer
// are dropped.
struct Model {
  std::array<uint8_t, kReceiveBufferSize> buffer{};
  int32_t length = 0;
  uint16_t checksum = 0;
  uint8_t ack = 0, ready = 0;
  void Byte(uint8_t b, bool bulk) {
    if (length >= kReceiveBufferSize) return;
    buffer[length] = b;
    if (buffer[0] != 0x37) {
      length = 0;
      checksum = 0;
      return;
    }
    checksum ^= b;
    ++length;
    const auto restart = [&] {
      length = 0;
      checksum = 0;
    };
    if (bulk) {
      if (length != 8198) return;
      if (checksum == 0) {
        ready = 1;
      } else {
        ack = ready = 0;
        restart();
      }
      return;
    }
    if (length < 4 || length != buffer[3] + 4) return;
    if (checksum != 0) {
      ack = ready = 0;
      restart();
    } else if (buffer[1] == 0xA1 && buffer[3] == 1) {
      if (ack == 1) ready = 1;
      ack = 1;
      restart();
    } else if (buffer[1] == 0xA8 && buffer[3] == 1) {
      ack = ready = 0;
      restart();
    } else if (ack == 1) {
      ready = 1;
    }
  }
};

void CheckBounds(const DeviceLink& l) {
  FUZZ_CHECK(l.ReceiveLength >= 0 && l.ReceiveLength <= kReceiveBufferSize);
  FUZZ_CHECK(l.AckReceived <= 1 && l.ReplyReady <= 1);
  FUZZ_CHECK(l.ReceiveLength == 0 || l.ReceiveBuffer[0] == 0x37);
}

void CheckInvariants(const DeviceLink& l) {
  CheckBounds(l);
  uint8_t x = 0;
  for (int32_t i = 0; i < l.ReceiveLength; ++i) x ^= l.ReceiveBuffer[i];
  FUZZ_CHECK(l.ReceiveChecksum == x);
}

void CheckSame(const DeviceLink& a, const DeviceLink& b) {
  FUZZ_CHECK(a.AckReceived == b.AckReceived);
  FUZZ_CHECK(a.ReplyReady == b.ReplyReady);
  FUZZ_CHECK(a.ReceiveLength == b.ReceiveLength);
  FUZZ_CHECK(a.ReceiveChecksum == b.ReceiveChecksum);
  FUZZ_CHECK(a.ReceiveBuffer == b.ReceiveBuffer);
}

// A valid exchange from the state the garbage left: acknowledgement then a data reply in normal
// mode, one block frame in bulk mode. Checks that it completes and stays in the buffer.
void CheckRecognised(Rig& rig, bool bulk, const Bytes& payload) {
  if (bulk) {
    static const Bytes frame = [] {
      Bytes block(kBlockSize);
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
      return BlockReplyFrame(block);
    }();
    rig.Feed(frame);
    FUZZ_CHECK(rig.link.ReplyReady == 1);
    FUZZ_CHECK(rig.link.ReceiveLength == kBlockFrameLength);
    FUZZ_CHECK(std::equal(frame.begin(), frame.end(), rig.link.ReceiveBuffer.begin()));
    return;
  }
  const Bytes reply = ReplyFrame(
      0x10, Bytes(payload.begin(), payload.begin() + std::min<size_t>(payload.size(), 200)));
  rig.Feed(AckFrame());
  FUZZ_CHECK(rig.link.AckReceived == 1);
  rig.Feed(reply);
  FUZZ_CHECK(rig.link.AckReceived == 1 && rig.link.ReplyReady == 1);
  FUZZ_CHECK(rig.link.ReceiveLength == static_cast<int32_t>(reply.size()));
  FUZZ_CHECK(std::equal(reply.begin(), reply.end(), rig.link.ReceiveBuffer.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const bool bulk = (in.Byte() & 1) != 0;
  uint32_t seed = in.Byte() * 2654435761u + 1;
  const Bytes stream = in.TakeRest();

  static Rig rigs[4];
  Rig& whole = rigs[0].Reset(bulk);
  Rig& pieces = rigs[1].Reset(bulk);
  whole.Feed(stream);
  CheckInvariants(whole.link);

  static Model model;
  model = Model();
  for (uint8_t b : stream) model.Byte(b, bulk);
  FUZZ_CHECK(model.ack == whole.link.AckReceived && model.ready == whole.link.ReplyReady);
  FUZZ_CHECK(model.length == whole.link.ReceiveLength);
  FUZZ_CHECK(model.checksum == whole.link.ReceiveChecksum);
  FUZZ_CHECK(model.buffer == whole.link.ReceiveBuffer);

  // Pieces of 1 up to 64 bytes (now and then a large one); an event may announce more bytes than
  // wait, or none.
  size_t at = 0;
  while (at < stream.size()) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 8;
    size_t n = (r & 0x3F) + 1;
    if ((r & 0x700) == 0) n = 1 + (r >> 12) % 9000;
    n = std::min(n, stream.size() - at);
    const int32_t count = static_cast<int32_t>(n + ((r & 0x800) ? (r >> 20) % 4 : 0));
    pieces.Event(stream.data() + at, n, count);
    CheckBounds(pieces.link);
    at += n;
    if ((r & 0x1000) != 0) pieces.link.Comm1RxChar(0);  // an event with nothing waiting
  }
  CheckInvariants(pieces.link);
  CheckSame(whole.link, pieces.link);

  // A valid exchange straight after the bytes, when assembly waits for a start byte.
  if (whole.link.ReceiveLength == 0) CheckRecognised(whole, bulk, stream);
  // After the next send's restart, whatever came before.
  pieces.link.BuildCommandFrame(bulk ? CmdReadBlock : CmdReadLine, {0, 0, 0, 0});
  CheckRecognised(pieces, bulk, stream);

  // Bytes that hold no start byte never disturb the frame behind them.
  Bytes noStart;
  for (uint8_t b : stream)
    if (b != 0x37) noStart.push_back(b);
  Rig& clean = rigs[2].Reset(bulk);
  clean.Feed(noStart);
  FUZZ_CHECK(clean.link.ReceiveLength == 0);
  CheckRecognised(clean, bulk, stream);

  // With no port number nothing is read.
  Rig& closed = rigs[3].Reset(bulk);
  closed.link.PortNumber = 0;
  closed.Feed(stream);
  FUZZ_CHECK(closed.port.BytesAvailable() == static_cast<int64_t>(stream.size()));
  FUZZ_CHECK(closed.link.ReceiveLength == 0);
  return 0;
}
