#include "VirtualLinkEnvironment.h"

#include <algorithm>

namespace downsight::sim {

void VirtualLinkEnvironment::AddSource(Source* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void VirtualLinkEnvironment::RemoveSource(Source* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

std::optional<uint64_t> VirtualLinkEnvironment::NextDueMs() const {
  std::optional<uint64_t> next;
  for (const Source* s : sources_) {
    const std::optional<uint64_t> due = s->NextDueUs();
    if (!due) continue;
    const uint64_t ms = (*due + kUsPerMs - 1) / kUsPerMs;
    if (!next || ms < *next) next = ms;
  }
  return next;
}

bool VirtualLinkEnvironment::DeliverDue() {
  bool any = false;
  // A source copy: a handler may add or remove sources while it runs.
  const std::vector<Source*> sources = sources_;
  for (Source* s : sources) {
    const std::optional<uint64_t> due = s->NextDueUs();
    if (due && *due <= NowUs()) {
      s->DeliverDue(NowUs());
      any = true;
    }
  }
  return any;
}

void VirtualLinkEnvironment::ProcessMessages(uint32_t maxWaitMs) {
  ++calls_;
  if (processing_) {
    // A wait inside an event handler (the window's close pausing, say) lets the clock go on;
    // nothing is delivered into the handler that is running.
    if (inEvent_) nowMs_ += maxWaitMs;
    return;
  }
  processing_ = true;
  if (onProcess) onProcess();
  inEvent_ = true;
  const bool handled = onEvent && onEvent();
  inEvent_ = false;
  if (!DeliverDue() && maxWaitMs > 0 && !handled) {
    uint64_t target = nowMs_ + maxWaitMs;
    const std::optional<uint64_t> next = NextDueMs();
    if (next && *next < target) target = std::max(*next, nowMs_ + 1);
    nowMs_ = target;
    DeliverDue();
  }
  processing_ = false;
}

void VirtualLinkEnvironment::Advance(uint32_t ms) {
  const uint64_t end = nowMs_ + ms;
  if (processing_) {  // called from a received handler: nothing may be delivered now
    nowMs_ = end;
    return;
  }
  // Each pass delivers at least one scheduled piece or moves the clock.
  constexpr uint64_t kMaxPasses = 100000000;
  for (uint64_t pass = 0; nowMs_ < end && pass < kMaxPasses; ++pass)
    ProcessMessages(static_cast<uint32_t>(end - nowMs_));
}

}  // namespace downsight::sim
