/*
 * Runs a virtual tool behind a pseudo-terminal from a single poll loop. Open has to succeed before
 * Serve, which returns at once when there is no master descriptor. Each round writes the reply
 * bytes that are due, sleeps until the next due byte, the deadline or new input, then passes what
 * it read to the tool and queues the output. The queue, its count of unsent bytes and the offset
 * into its front entry describe one state and have to change together. Due times are microseconds
 * on the NowUs clock, which starts at construction.
 */
#include "PtyToolServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace downsight::sim {

PtyToolServer::PtyToolServer(VirtualTool& tool) : tool_(tool), epoch_(Clock::now()) {}

PtyToolServer::~PtyToolServer() {
  Shut();
}

// Setting both descriptors to -1 makes a second call do nothing, so a failed Open and the
// destructor can both run it.
void PtyToolServer::Shut() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = -1;
  master_ = -1;
}

uint64_t PtyToolServer::NowUs() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch_).count());
}

bool PtyToolServer::Open(std::string* error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    Shut();
    return false;
  }
  const char* name = ::ptsname(master_);
  if (name == nullptr) {
    *error = std::string("no slave name: ") + std::strerror(errno);
    Shut();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
    *error = "cannot open " + slavePath_ + ": " + std::strerror(errno);
    Shut();
    return false;
  }
  ::cfmakeraw(&raw);
  ::cfsetispeed(&raw, B115200);
  ::cfsetospeed(&raw, B115200);
  if (::tcsetattr(slave_, TCSANOW, &raw) != 0) {
    *error = "cannot set raw mode on " + slavePath_ + ": " + std::strerror(errno);
    Shut();
    return false;
  }
  // Reading goes on until nothing is left, and writing has to give up when the terminal is full;
  // on a blocking master either would stall the loop.
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

void PtyToolServer::Queue(std::vector<ToolOutput> outputs) {
  for (ToolOutput& out : outputs) {
    if (out.bytes.empty()) continue;
    pendingBytes_ += out.bytes.size();
    pending_.push_back(std::move(out));
  }
  // Whole entries go, oldest first, but the last one stays even if it alone exceeds the limit.
  // Sent bytes have already left the count, so a 100-byte front with 30 sent lowers it by 70.
  while (pendingBytes_ > kMaxPendingBytes && pending_.size() > 1) {
    pendingBytes_ -= pending_.front().bytes.size() - sentOfFront_;
    pending_.pop_front();
    sentOfFront_ = 0;
  }
}

std::optional<uint64_t> PtyToolServer::NextDueUs() const {
  if (pending_.empty()) return std::nullopt;
  const ToolOutput& out = pending_.front();
  uint64_t due = out.ByteDueUs(sentOfFront_);
  // The first byte keeps its own due time; later ones also wait out the gap, so after a write at
  // 10000 the next is due at 12000 or later.
  if (out.splitEvents && sentOfFront_ > 0) due = std::max(due, lastSplitUs_ + kSplitGapUs);
  return due;
}

void PtyToolServer::ReadRequests() {
  uint8_t buffer[kReadChunk];
  // Bounded: the master side holds at most a terminal buffer's worth of input.
  for (int pass = 0; pass < 64; ++pass) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    tool_.Receive(buffer, static_cast<size_t>(n), NowUs());
    Queue(tool_.TakeOutput());
  }
}

void PtyToolServer::WriteDue(uint64_t nowUs) {
  writeBlocked_ = false;
  // Each pass writes at least one byte or stops.
  while (!pending_.empty()) {
    const std::optional<uint64_t> due = NextDueUs();
    if (!due || *due > nowUs) return;
    ToolOutput& out = pending_.front();
    size_t end = sentOfFront_ + 1;
    if (!out.splitEvents) {
      while (end < out.bytes.size() && out.ByteDueUs(end) <= nowUs) ++end;
    }
    const ssize_t n = ::write(master_, out.bytes.data() + sentOfFront_, end - sentOfFront_);
    if (n <= 0) {
      // Serve then waits for POLLOUT and ignores the due time, which has already passed and would
      // turn the poll into a busy loop with timeout 0.
      writeBlocked_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      return;
    }
    sentOfFront_ += static_cast<size_t>(n);
    pendingBytes_ -= static_cast<size_t>(n);
    if (out.splitEvents) lastSplitUs_ = nowUs;
    if (sentOfFront_ >= out.bytes.size()) {
      pending_.pop_front();
      sentOfFront_ = 0;
    }
  }
}

void PtyToolServer::Serve(const volatile std::sig_atomic_t* stop,
                          std::optional<Clock::time_point> deadline) {
  if (master_ < 0) return;
  while (*stop == 0 && (!deadline || Clock::now() < *deadline)) {
    WriteDue(NowUs());
    int timeoutMs = kMaxPollMs;
    if (const std::optional<uint64_t> due = NextDueUs(); due && !writeBlocked_) {
      const uint64_t now = NowUs();
      const uint64_t waitUs = *due > now ? *due - now : 0;
      // Rounded up so that poll does not time out before the byte is due: 2000 µs gives 2 ms, 2001
      // µs gives 3 ms.
      timeoutMs = std::min<int>(timeoutMs, static_cast<int>((waitUs + 999) / 1000));
    }
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      // The deadline may pass during the round, and poll takes a negative timeout as an endless
      // wait, hence the floor of 0.
      timeoutMs = std::min<int>(timeoutMs, static_cast<int>(std::max<long long>(left, 0)));
    }
    pollfd p{master_, static_cast<short>(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) continue;  // a signal: the loop looks at the stop flag
    if (p.revents & POLLIN) ReadRequests();
    if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) {
      // Nothing to serve while the line is down; do not spin on it.
      ::usleep(static_cast<useconds_t>(kMaxPollMs) * 1000);
    }
  }
}

}  // namespace downsight::sim
