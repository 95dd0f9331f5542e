#pragma once
// A virtual millisecond clock for in-process runs against the virtual tool: a wait never sleeps,
// it jumps straight to the next scheduled delivery of reply bytes or to its own deadline,
// whichever comes first, so time-outs of seconds pass instantly and every run is deterministic.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/LinkEnvironment.h"

namespace downsight::sim {

class VirtualLinkEnvironment : public downsight::LinkEnvironment {
 public:
  // Something that has bytes to deliver at scheduled times (a SimSerialPort).
  class Source {
   public:
    virtual ~Source() = default;
    virtual std::optional<uint64_t> NextDueUs() const = 0;
    // Delivers everything due at nowUs, raising its received events.
    virtual void DeliverDue(uint64_t nowUs) = 0;
  };

  // The tick count starts at startTick (to try the wrap of the 32-bit counter).
  explicit VirtualLinkEnvironment(uint32_t startTick = 0) : startTick_(startTick) {}

  uint32_t TickCount() override { return static_cast<uint32_t>(startTick_ + nowMs_); }
  // Sets the tick count from now on (the virtual time itself goes on unchanged).
  void SetTickCount(uint32_t tick) { startTick_ = tick - static_cast<uint32_t>(nowMs_); }
  // Delivers what is due; when nothing is and maxWaitMs > 0, advances to the next delivery
  // (rounded up to a whole millisecond) or by maxWaitMs, whichever is first, and delivers.
  // A call made while a delivery is running (from inside a received handler) does nothing; one
  // made from inside onEvent moves the clock on by maxWaitMs and delivers nothing.
  void ProcessMessages(uint32_t maxWaitMs) override;

  uint64_t NowMs() const { return nowMs_; }
  uint64_t NowUs() const { return nowMs_ * kUsPerMs; }
  // Moves the clock on by ms, delivering on the way.
  void Advance(uint32_t ms);

  void AddSource(Source* source);
  void RemoveSource(Source* source);

  // Runs at the start of every outermost ProcessMessages, as another event handler would.
  std::function<void()> onProcess;
  // Runs after onProcess; true means it handled an event (a click, say), so the call returns
  // without waiting, as an event loop does once it has dispatched an event.
  std::function<bool()> onEvent;
  uint64_t ProcessCalls() const { return calls_; }

 private:
  static constexpr uint64_t kUsPerMs = 1000;
  bool DeliverDue();
  std::optional<uint64_t> NextDueMs() const;

  uint32_t startTick_;
  uint64_t nowMs_ = 0;
  uint64_t calls_ = 0;
  bool processing_ = false;
  bool inEvent_ = false;
  std::vector<Source*> sources_;
};

}  // namespace downsight::sim
