#include "download/RecordOutput.h"

#include <cerrno>
#include <cstring>

namespace downsight {

RecordOutput::RecordOutput(const std::string& fileName) : buffer_(new char[kBufferSize]) {
  file_ = std::fopen(fileName.c_str(), "wb");
  if (file_ == nullptr) {
    Fail();
    return;
  }
  // The buffer here is the only one: each flush is one write of the system, not a refill of the
  // stream's own small buffer in pieces.
  if (std::setvbuf(file_, nullptr, _IONBF, 0) != 0) Fail();
}

RecordOutput::~RecordOutput() {
  if (file_ != nullptr) std::fclose(file_);
}

void RecordOutput::Fail() {
  if (ok_) reason_ = std::strerror(errno);
  ok_ = false;
}

char* RecordOutput::Reserve(size_t n) {
  if (used_ + n > kBufferSize) Flush();
  return buffer_.get() + used_;
}

void RecordOutput::Put(const std::string& text) {
  char* p = Reserve(text.size());
  std::memcpy(p, text.data(), text.size());
  Commit(p + text.size());
}

bool RecordOutput::Flush() {
  if (ok_ && used_ > 0) {
    const size_t n = std::fwrite(buffer_.get(), 1, used_, file_);
    written_ += n;
    if (n != used_) Fail();
  }
  used_ = 0;
  if (ok_ && std::fflush(file_) != 0) Fail();
  return ok_;
}

bool RecordOutput::Close() {
  if (file_ == nullptr) return false;
  Flush();
  if (std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  return ok_;
}

}  // namespace downsight
