#pragma once
// Serves a VirtualTool on a pseudo-terminal: the application opens the slave side as its serial
// port, the server reads the frames from the master side and writes the tool's replies back when
// they are due. The server keeps a slave descriptor of its own open, so the application closing
// and reopening the port never leaves the master side hung up.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "VirtualTool.h"

namespace downsight::sim {

class PtyToolServer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyToolServer(VirtualTool& tool);
  ~PtyToolServer();
  PtyToolServer(const PtyToolServer&) = delete;
  PtyToolServer& operator=(const PtyToolServer&) = delete;

  // Creates the pseudo-terminal and puts its slave side into raw mode.
  bool Open(std::string* error);
  const std::string& SlavePath() const { return slavePath_; }

  // Serves until *stop is non-zero or the deadline (if any) has passed.
  void Serve(const volatile std::sig_atomic_t* stop, std::optional<Clock::time_point> deadline);

  // The tool's clock: microseconds since the server was made.
  uint64_t NowUs() const;

 private:
  static constexpr int kMaxPollMs = 50;
  static constexpr size_t kReadChunk = 4096;
  // Bytes of a split reply leave this far apart, so the reader sees them one event at a time.
  static constexpr uint64_t kSplitGapUs = 2000;
  // Output the reader does not take is dropped beyond this, so a dead reader cannot grow it.
  static constexpr size_t kMaxPendingBytes = 4u << 20;

  void ReadRequests();
  void WriteDue(uint64_t nowUs);
  std::optional<uint64_t> NextDueUs() const;
  void Queue(std::vector<ToolOutput> outputs);
  void Shut();

  VirtualTool& tool_;
  Clock::time_point epoch_;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::deque<ToolOutput> pending_;
  size_t pendingBytes_ = 0;
  size_t sentOfFront_ = 0;
  uint64_t lastSplitUs_ = 0;
  bool writeBlocked_ = false;
};

}  // namespace downsight::sim
