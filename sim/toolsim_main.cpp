// downsight-toolsim: the virtual tool on a pseudo-terminal. Prints one line
// "DOWNSIGHT_PORTS=<slave path>" once the port is ready and serves until its lifetime ends or it
// is told to stop (SIGTERM, SIGINT).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "PtyToolServer.h"
#include "ToolSimInfo.h"
#include "ToolSimJobs.h"
#include "VirtualTool.h"

namespace {

using downsight::sim::FaultSpec;
using downsight::sim::ToolConfig;

// A signal handler may write this type without tearing, and volatile makes the serving loop read
// it afresh.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, because little else may be done inside a signal handler. Saving the image
// and closing the log happen in main once Serve returns.
void OnStopSignal(int) {
  g_stop = 1;
}

constexpr const char* kUsage =
    "Usage: downsight-toolsim [options]\n"
    "Serves a virtual Downsight tool on a pseudo-terminal and prints\n"
    "DOWNSIGHT_PORTS=<slave path> on standard output once it is ready.\n"
    "\n"
    "  --device-type <t>    radio module: 0x24 or zigbee ($), 0x25 or xbee (%, default),\n"
    "                       0x29 or lora ())\n"
    "  --memory-id <n>      memory id: 1 gives 4 sectors, 4 gives 16, any other 2 (default 2)\n"
    "  --sensor-type <n>    sensor type (SubID): 1 pressure, 2 RTD, 3 flow, 4 P+T (default),\n"
    "                       5 quartz pressure\n"
    "  --serial <n>         serial number of the settings record (default 1234)\n"
    "  --firmware <text>    firmware version text\n"
    "  --info-status <w>    fixed information status word (default: 0xFFFF while the tool\n"
    "                       information block is erased, else 0)\n"
    "  --bad-block <s>,<b>  mark block b of sector s bad (repeatable)\n"
    "  --jobs <n>           lay n sample jobs and the matching calibration data into memory\n"
    "  --fill-memory        with --jobs: the last job goes on logging until memory is full\n"
    "  --tool-info          lay a sample tool information block (serial, ratings, comments)\n"
    "  --dat <path>         write the calibration data file matching the sensor model\n"
    "  --image <path>       load the memory image from path when it exists; save it on exit\n"
    "  --pace               send replies at 115200 baud, 10 bits a byte\n"
    "  --fault <spec>       inject a fault (repeatable), for example\n"
    "                       kind=corrupt,code=0x40,nth=2 or kind=delay,code=0x10,param=3000;\n"
    "                       kinds: noreply corrupt reject split noise delay hold databeforeack\n"
    "                       disconnect; keys: kind code nth times sector block param\n"
    "                       (delay: that reply leaves param ms late; hold: the tool is held\n"
    "                       up param ms past the command, then answers what came meanwhile,\n"
    "                       in order)\n"
    "  --format-time <ms>   stay silent this long after a format (default 0)\n"
    "  --log <file>         append every frame received, with its time and status\n"
    "  --lifetime <s>       end by itself after s seconds (default: run until signalled)\n"
    "  --help               show this text\n";

// The optional fields tell an option that was not given from one given as 0: --jobs 0 still calls
// the job layout, a missing --jobs does not.
struct Options {
  ToolConfig tool;
  std::vector<FaultSpec> faults;
  std::optional<int> jobs;
  bool toolInfo = false;
  bool fillMemory = false;
  std::string datPath;
  std::string imagePath;
  std::string logPath;
  std::optional<double> lifetimeSeconds;
};

// Base 0 accepts decimal, hex and octal, so 0x24 is 36 and 010 is 8. errno is cleared first
// because strtol sets it on overflow but never resets it. The empty text needs its own test, since
// strtol would stop at its end and look successful. On failure *value is left unchanged.
bool ParseLong(const std::string& text, long min, long max, long* value) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || errno != 0 || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

// Takes a name, the type's character or a number. Any number from 0 to 255 passes, not only the
// three known types.
bool ParseDeviceType(const std::string& text, uint8_t* type) {
  if (text == "zigbee" || text == "$")
    *type = downsight::sim::kDeviceZigBee24;
  else if (text == "xbee" || text == "%")
    *type = downsight::sim::kDeviceXBee915;
  else if (text == "lora" || text == ")")
    *type = downsight::sim::kDeviceLoRa900;
  else {
    long v = 0;
    if (!ParseLong(text, 0, 255, &v)) return false;
    *type = static_cast<uint8_t>(v);
  }
  return true;
}

// This list and the branches in ParseOptions must agree: an option missing here is reported as
// unknown before its branch is reached.
bool TakesValue(const std::string& arg) {
  for (const char* name : {"--device-type", "--memory-id", "--sensor-type", "--serial",
                           "--firmware", "--info-status", "--bad-block", "--jobs", "--dat",
                           "--image", "--log", "--format-time", "--lifetime", "--fault"}) {
    if (arg == name) return true;
  }
  return false;
}

// Returns 0 to go on, 1 after --help, -1 on a bad command line.
int ParseOptions(int argc, char** argv, Options* o) {
  // An option given twice keeps its last value, except --bad-block and --fault, which add to their
  // lists.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    if (arg == "--pace") {
      o->tool.pace = true;
      continue;
    }
    if (arg == "--fill-memory") {
      o->fillMemory = true;
      continue;
    }
    if (arg == "--tool-info") {
      o->toolInfo = true;
      continue;
    }
    if (!TakesValue(arg)) {
      std::fprintf(stderr, "downsight-toolsim: unknown option %s (see --help)\n", arg.c_str());
      return -1;
    }
    // The next argument is taken as the value whatever it looks like, so "--log --pace" names a
    // log file "--pace" and does not switch pacing on.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "downsight-toolsim: %s needs a value\n", arg.c_str());
      return -1;
    }
    const std::string value = argv[++i];
    long v = 0;
    // The branches store their value even when parsing failed. That has no effect, because a false
    // ok ends the parse with -1 and main then leaves without using the options.
    bool ok = true;
    if (arg == "--device-type") {
      ok = ParseDeviceType(value, &o->tool.deviceType);
    } else if (arg == "--memory-id") {
      ok = ParseLong(value, 0, 255, &v);
      o->tool.memoryId = static_cast<int>(v);
    } else if (arg == "--sensor-type") {
      ok = ParseLong(value, 0, 255, &v);
      o->tool.sensorType = static_cast<uint8_t>(v);
    } else if (arg == "--serial") {
      ok = ParseLong(value, 0, 65535, &v);
      o->tool.serialNumber = static_cast<uint16_t>(v);
    } else if (arg == "--firmware") {
      o->tool.firmware = value;
    } else if (arg == "--info-status") {
      ok = ParseLong(value, 0, 65535, &v);
      o->tool.infoStatus = static_cast<uint16_t>(v);
    } else if (arg == "--bad-block") {
      long sector = 0;
      const size_t comma = value.find(',');
      // "1,10" gives sector 1 and block 10. The limits cover the largest memory; a sector the
      // chosen memory lacks passes here and is dropped by VirtualTool::SetBadBlocks.
      ok = comma != std::string::npos && ParseLong(value.substr(0, comma), 0, 15, &sector) &&
           ParseLong(value.substr(comma + 1), 0, 255, &v);
      o->tool.badBlocks.emplace_back(static_cast<int>(sector), static_cast<int>(v));
    } else if (arg == "--jobs") {
      ok = ParseLong(value, 0, 100000, &v);
      o->jobs = static_cast<int>(v);
    } else if (arg == "--dat") {
      o->datPath = value;
    } else if (arg == "--image") {
      o->imagePath = value;
    } else if (arg == "--log") {
      o->logPath = value;
    } else if (arg == "--format-time") {
      ok = ParseLong(value, 0, 3600000, &v);
      o->tool.formatBusyMs = static_cast<uint32_t>(v);
    } else if (arg == "--lifetime") {
      char* end = nullptr;
      const double s = std::strtod(value.c_str(), &end);
      // The comparisons also turn away "nan" and "inf", which strtod accepts. The upper limit
      // keeps the later conversion to clock ticks within range.
      ok = !value.empty() && *end == '\0' && s > 0 && s < 1e7;
      o->lifetimeSeconds = s;
    } else if (arg == "--fault") {
      FaultSpec spec;
      std::string error;
      // A bad fault returns here directly, so that the parser's own message is shown in place of
      // the general one below.
      if (!downsight::sim::ParseFaultSpec(value, &spec, &error)) {
        std::fprintf(stderr, "downsight-toolsim: %s\n", error.c_str());
        return -1;
      }
      o->faults.push_back(spec);
    } else {
      std::fprintf(stderr, "downsight-toolsim: unknown option %s (see --help)\n", arg.c_str());
      return -1;
    }
    if (!ok) {
      std::fprintf(stderr, "downsight-toolsim: bad value for %s: %s\n", arg.c_str(), value.c_str());
      return -1;
    }
  }
  return 0;
}

// Tells whether the path can be opened for reading, so a file without read permission counts as
// absent.
bool FileExists(const std::string& path) {
  return std::ifstream(path).good();
}

}  // namespace

// Prepares the tool's memory completely before the port opens, so a client never meets a half-laid
// tool. The exit status is 0 after a normal end or --help, 1 when a step fails and 2 for a bad
// command line.
int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseOptions(argc, argv, &options);
  if (parsed != 0) return parsed > 0 ? 0 : 2;

  options.tool.frameLogLimit = 0;  // the program logs to its file only
  downsight::sim::VirtualTool tool(options.tool);
  for (const FaultSpec& f : options.faults) tool.AddFault(f);
  std::string error;

  // An image path with no file behind it is no error: the tool starts fresh and the file is
  // created on exit. Sample jobs and tool information are laid only in that case or without an
  // image, so they do not overwrite loaded memory.
  if (!options.imagePath.empty() && FileExists(options.imagePath)) {
    if (!tool.LoadImage(options.imagePath, &error)) {
      std::fprintf(stderr, "downsight-toolsim: %s\n", error.c_str());
      return 1;
    }
    if (options.jobs) std::fprintf(stderr, "downsight-toolsim: image loaded, --jobs ignored\n");
  } else {
    if (options.jobs &&
        !downsight::sim::LaySampleJobs(tool, *options.jobs, &error, options.fillMemory)) {
      std::fprintf(stderr, "downsight-toolsim: %s\n", error.c_str());
      return 1;
    }
    if (options.toolInfo)
      downsight::sim::LayToolInformation(tool, downsight::sim::SampleToolInformation(tool));
  }
  // Comes after the image or the jobs are in place, because the file is made from the tool as it
  // then stands.
  if (!options.datPath.empty() &&
      !downsight::sim::WriteMatchingDatFile(tool, options.datPath, &error)) {
    std::fprintf(stderr, "downsight-toolsim: %s\n", error.c_str());
    return 1;
  }

  std::FILE* log = nullptr;
  if (!options.logPath.empty()) {
    // Append mode keeps the frames of earlier runs.
    log = std::fopen(options.logPath.c_str(), "a");
    if (log == nullptr) {
      std::fprintf(stderr, "downsight-toolsim: cannot open %s\n", options.logPath.c_str());
      return 1;
    }
    // The callback holds a copy of the file pointer, so the file has to stay open for as long as
    // the tool can receive frames. Times are turned from microseconds to milliseconds: 1,234,567
    // is printed as 1234.567.
    tool.onFrame = [log](const downsight::sim::ReceivedFrame& f) {
      std::fprintf(log, "%10.3f ms %-12s %s\n", static_cast<double>(f.timeUs) / 1000.0,
                   downsight::sim::FrameErrorName(f.error),
                   downsight::sim::HexText(f.bytes).c_str());
      // Flushing after each frame lets the log be followed live and keeps its lines if the process
      // is killed.
      std::fflush(log);
    };
  }

  // The braces zero the flags, so SA_RESTART is off and a signal can interrupt a blocking wait.
  // The handlers are in place before the port is announced, so a client that stops the program at
  // once still gets an orderly end with the image saved.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // With the signal ignored, writing to a closed pipe returns an error and does not end the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  downsight::sim::PtyToolServer server(tool);
  if (!server.Open(&error)) {
    std::fprintf(stderr, "downsight-toolsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("DOWNSIGHT_PORTS=%s\n", server.SlavePath().c_str());
  // Standard output is fully buffered when it goes to a pipe, so without the flush a parent
  // program would wait for the port line.
  std::fflush(stdout);

  // Left empty, it sets no time limit. Otherwise the lifetime counts from here, with the port
  // already open, and not from the program's start.
  std::optional<downsight::sim::PtyToolServer::Clock::time_point> deadline;
  if (options.lifetimeSeconds) {
    deadline = downsight::sim::PtyToolServer::Clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(*options.lifetimeSeconds));
  }
  server.Serve(&g_stop, deadline);

  int status = 0;
  // A failed save changes the exit status but does not return at once, so the log is still closed.
  if (!options.imagePath.empty() && !tool.SaveImage(options.imagePath, &error)) {
    std::fprintf(stderr, "downsight-toolsim: %s\n", error.c_str());
    status = 1;
  }
  if (log != nullptr) std::fclose(log);
  return status;
}
