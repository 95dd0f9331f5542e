/*
 * Turns a fault's text into a FaultSpec and back, and decides which frames a fault hits. Parsing
 * fills a local spec and hands it over only once the whole text has passed, so a failed parse
 * leaves the caller's spec untouched. An added fault keeps its own count of matching frames, and
 * Strike compares that count with nth and times.
 */
#include "ToolFaults.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace downsight::sim {

namespace {

struct KindName {
  FaultKind kind;
  const char* name;
};

constexpr KindName kKindNames[] = {
    {FaultKind::NoReply, "noreply"},
    {FaultKind::CorruptByte, "corrupt"},
    {FaultKind::Reject, "reject"},
    {FaultKind::SplitReply, "split"},
    {FaultKind::NoiseBefore, "noise"},
    {FaultKind::Delay, "delay"},
    {FaultKind::Hold, "hold"},
    {FaultKind::DataBeforeAck, "databeforeack"},
    {FaultKind::Disconnect, "disconnect"},
    {FaultKind::ShortReply, "short"},
};

// Base 0 makes 0x40 and 64 equal, and reads a leading 0 as octal, so 010 is 8. On failure *value
// stays as it was.
bool ParseNumber(const std::string& text, long min, long max, long* value) {
  if (text.empty()) return false;
  // strtol reports overflow through errno but never clears it, so an older error would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "?";
}

bool ParseFaultSpec(const std::string& text, FaultSpec* spec, std::string* error) {
  FaultSpec s;
  bool haveKind = false;
  bool haveCode = false;
  std::stringstream items(text);
  std::string item;
  // Empty text yields no items and fails the required-key check below; a doubled comma yields an
  // empty item, refused for its missing '='. When a key is repeated, the last value wins.
  while (std::getline(items, item, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      *error = "fault item without '=': " + item;
      return false;
    }
    const std::string key = item.substr(0, eq);
    const std::string value = item.substr(eq + 1);
    long v = 0;
    // A number out of range makes its condition false and so ends in the same error as an unknown
    // key.
    if (key == "kind") {
      haveKind = false;
      for (const KindName& k : kKindNames) {
        if (value == k.name) {
          s.kind = k.kind;
          haveKind = true;
        }
      }
      if (!haveKind) {
        *error = "unknown fault kind: " + value;
        return false;
      }
    } else if (key == "code" && ParseNumber(value, 0, 255, &v)) {
      s.code = static_cast<uint8_t>(v);
      haveCode = true;
    } else if (key == "nth" && ParseNumber(value, 1, 1000000000, &v)) {
      s.nth = static_cast<int>(v);
    } else if (key == "times" && ParseNumber(value, 0, 1000000000, &v)) {
      s.times = static_cast<int>(v);
    } else if (key == "sector" && ParseNumber(value, 0, 255, &v)) {
      s.sector = static_cast<int>(v);
    } else if (key == "block" && ParseNumber(value, 0, 255, &v)) {
      s.block = static_cast<int>(v);
    } else if (key == "param" && ParseNumber(value, 0, 1000000000, &v)) {
      s.param = static_cast<int>(v);
    } else {
      *error = "bad fault item: " + item;
      return false;
    }
  }
  if (!haveKind || !haveCode) {
    *error = "a fault needs kind= and code=: " + text;
    return false;
  }
  // Strike reads the block whenever a sector is set, so neither may come alone.
  if (s.sector.has_value() != s.block.has_value()) {
    *error = "a fault address needs both sector= and block=: " + text;
    return false;
  }
  *spec = s;
  return true;
}

std::string FaultSpecText(const FaultSpec& spec) {
  std::ostringstream out;
  // The hex setting sticks to the stream; without the switch back to decimal, nth=16 would be
  // written as 10.
  out << "kind=" << FaultKindName(spec.kind) << ",code=0x" << std::hex
      << static_cast<int>(spec.code) << std::dec << ",nth=" << spec.nth << ",times=" << spec.times;
  if (spec.sector) out << ",sector=" << *spec.sector << ",block=" << *spec.block;
  if (spec.param) out << ",param=" << *spec.param;
  return out.str();
}

void FaultPlan::Add(const FaultSpec& spec) {
  faults_.push_back({spec, 0});
}

void FaultPlan::Clear() {
  faults_.clear();
}

std::optional<FaultSpec> FaultPlan::Strike(uint8_t code, bool addressed, int sector, int block) {
  std::optional<FaultSpec> struck;
  for (Entry& e : faults_) {
    if (e.spec.code != code) continue;
    // Frames for other blocks are passed over before the count, so nth counts only frames to the
    // given address.
    if (e.spec.sector && (!addressed || *e.spec.sector != sector || *e.spec.block != block))
      continue;
    ++e.seen;
    const bool inRange =
        e.seen >= e.spec.nth && (e.spec.times == 0 || e.seen < e.spec.nth + e.spec.times);
    // With nth=2 and times=3, counts 2, 3 and 4 strike and 5 does not. The loop goes on after a
    // hit because later faults must count this frame too.
    if (inRange && !struck) struck = e.spec;
  }
  return struck;
}

}  // namespace downsight::sim
