#pragma once
// Buffered output of a record file that remembers its first failure and why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace downsight {

class RecordOutput {
 public:
  // Room for the counts lines of a whole block (about 64 KB) with the reserve of a line to spare:
  // a block flushed at its end reaches the file in one write.
  static constexpr size_t kBufferSize = size_t{1} << 17;

  // Creates or replaces the file; Ok() is false when it could not be created.
  explicit RecordOutput(const std::string& fileName);
  ~RecordOutput();  // closes the file, a failure of the close ignored
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  bool Opened() const { return file_ != nullptr; }
  bool Ok() const { return ok_; }
  // The system's reason for the first failure ("No space left on device").
  const std::string& Reason() const { return reason_; }

  // Room for `n` more bytes (at most kBufferSize), flushing first when needed.
  char* Reserve(size_t n);
  void Commit(char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }
  void Put(const std::string& text);
  // Hands the buffered bytes to the system; false once anything failed.
  bool Flush();
  // Flushes and closes; false when a write or the close failed.
  bool Close();
  // Bytes handed in so far, and bytes the system took into the file.
  uint64_t Position() const { return written_ + used_; }
  uint64_t Written() const { return written_; }

 private:
  void Fail();

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  bool ok_ = true;
  std::string reason_;
};

}  // namespace downsight
