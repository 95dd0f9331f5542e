#pragma once
// Scripted misbehaviour of the virtual tool: a fault strikes the Nth frame (counted from 1) that
// carries a command code, optionally only frames addressed to one (sector, block), and optionally
// for several occurrences in a row.
//
// Text form, as the program's --fault option takes it: comma-separated key=value pairs
//   kind=<noreply|corrupt|reject|split|noise|delay|hold|databeforeack|disconnect|short>
//   code=<command code, decimal or 0x..>     (required)
//   nth=<occurrence, from 1>                 (default 1)
//   times=<occurrences struck from nth on>   (default 1; 0 = every one from nth on)
//   sector=<s>,block=<b>                     (only frames addressed to that block)
//   param=<n>                                (delay, hold: milliseconds, default 6000; noise:
//   bytes,
//                                             default 3; corrupt: byte index in the last frame
//                                             of the reply, default its middle; short: data
//                                             bytes kept, default 1)
// for example "kind=delay,code=0x40,nth=2,param=6000".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace downsight::sim {

enum class FaultKind {
  NoReply,      // the frame is lost: not executed, nothing sent back
  CorruptByte,  // one byte of the reply flipped, so its checksum fails
  Reject,       // a rejection instead of the answer; the command is not executed
  SplitReply,   // the reply is delivered one byte per receive event
  NoiseBefore,  // junk bytes (never 0x37) ahead of the reply
  Delay,        // the reply leaves `param` milliseconds late
  // The tool is held up: its reply leaves `param` milliseconds after the command, and what
  // arrived meanwhile is then answered in order, each answer a turnaround after the one before,
  // as a tool does that works through its input one frame at a time.
  Hold,
  DataBeforeAck,  // the data reply goes out ahead of its acknowledgement
  Disconnect,     // the tool drops off the line: no reply now or later
  ShortReply,     // the data reply keeps only its first `param` data bytes (a good frame)
};

struct FaultSpec {
  FaultKind kind = FaultKind::NoReply;
  uint8_t code = 0;
  int nth = 1;
  int times = 1;
  std::optional<int> sector;
  std::optional<int> block;
  std::optional<int> param;
};

const char* FaultKindName(FaultKind kind);
// Parses the text form above; false with *error set on anything it does not understand.
bool ParseFaultSpec(const std::string& text, FaultSpec* spec, std::string* error);
std::string FaultSpecText(const FaultSpec& spec);

// The faults in force and how often each has seen its frames.
class FaultPlan {
 public:
  void Add(const FaultSpec& spec);
  void Clear();
  bool Empty() const { return faults_.empty(); }
  // Counts this frame for every fault it matches and returns the first one that strikes.
  // `addressed` is false for codes that carry no (sector, block).
  std::optional<FaultSpec> Strike(uint8_t code, bool addressed, int sector, int block);

 private:
  struct Entry {
    FaultSpec spec;
    int seen = 0;
  };
  std::vector<Entry> faults_;
};

}  // namespace downsight::sim
