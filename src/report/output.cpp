/*
 * Collects report text in a buffer and passes it to a sink in blocks; FileSink is the sink that
 * writes to a C stream. Text gathers in buffer_ until the next piece does not fit, and drain()
 * then hands it on. The first failure clears ok_, after which the sink gets no more text, and
 * flush() and close() return that result.
 */
#include "report/output.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace kalvero {

FileSink::~FileSink() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool FileSink::write(const char* data, std::size_t size) {
  if (file_ == nullptr) return false;
  return std::fwrite(data, 1, size, file_) == size;
}

bool FileSink::flush() { return file_ != nullptr && std::fflush(file_) == 0; }

bool FileSink::close() {
  if (file_ == nullptr) return false;
  std::FILE* f = file_;
  // Cleared before the call so that the destructor does not close the stream a second time.
  file_ = nullptr;
  return std::fclose(f) == 0;
}

Output::~Output() {
  if (!closed_) flush();
}

bool Output::drain() {
  if (used_ == 0) return ok_;
  if (ok_ && !sink_->write(buffer_.get(), used_)) ok_ = false;
  // Emptied after a failure too, so that put() and write() still find room.
  used_ = 0;
  return ok_;
}

void Output::write(std::string_view text) {
  if (text.size() > kBufferSize - used_) {
    drain();
    if (text.size() >= kBufferSize) {
      if (ok_ && !sink_->write(text.data(), text.size())) ok_ = false;
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void Output::put(char c) {
  if (used_ == kBufferSize) drain();
  buffer_[used_++] = c;
}

void Output::printf(const char* format, ...) {
  // Format straight into the free part of the buffer; only a line longer than
  // what is left takes a second pass.
  std::va_list args;
  va_start(args, format);
  std::size_t room = kBufferSize - used_;
  std::va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buffer_.get() + used_, room, format, args);
  va_end(args);
  if (n < 0) {
    ok_ = false;
    va_end(again);
    return;
  }
  // The terminating NUL needs a byte as well: with 10 bytes left, 9 characters fit and 10 take the
  // second pass.
  if (static_cast<std::size_t>(n) < room) {
    used_ += static_cast<std::size_t>(n);
    va_end(again);
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  write(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

bool Output::flush() {
  drain();
  if (ok_ && !sink_->flush()) ok_ = false;
  return ok_;
}

bool Output::close() {
  if (closed_) return ok_;
  closed_ = true;
  drain();
  if (!sink_->close()) ok_ = false;
  return ok_;
}

}  // namespace kalvero
