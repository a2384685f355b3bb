// The one checked output path of the program. Every report line goes through
// an Output, which buffers the text and remembers the first failed write, so
// the driver can turn a lost line into exit status 3.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace kalvero {

// Where the bytes finally go: standard output, an /o file, or a string in tests.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool write(const char* data, std::size_t size) = 0;
  virtual bool flush() = 0;
  virtual bool close() = 0;
};

// A stdio stream. Text is written byte for byte; newline translation, where a
// platform has one, is the stream's business.
class FileSink final : public OutputSink {
 public:
  FileSink(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
  ~FileSink() override;
  bool write(const char* data, std::size_t size) override;
  bool flush() override;
  bool close() override;

 private:
  std::FILE* file_;
  bool owned_;
};

// Collects everything in memory; used by tests and by in-process runs.
class StringSink final : public OutputSink {
 public:
  bool write(const char* data, std::size_t size) override {
    if (fail_writes_) return false;
    text.append(data, size);
    return true;
  }
  bool flush() override { return !fail_writes_; }
  bool close() override { return !fail_writes_ && !fail_close_; }
  void fail_writes() { fail_writes_ = true; }
  void fail_close() { fail_close_ = true; }
  std::string text;

 private:
  bool fail_writes_ = false;
  bool fail_close_ = false;
};

class Output {
 public:
  explicit Output(OutputSink* sink) : sink_(sink) {}
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Formatted text; the format strings are the report's own, verbatim.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write(std::string_view text) {
    if (text.size() <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      write_long(text);
    }
  }
  void write(const char* data, std::size_t size) { write(std::string_view(data, size)); }
  void put(char c) {
    if (used_ == kBufferSize) drain();
    buffer_[used_++] = c;
  }
  void blanks(std::size_t n);
  // `text` followed by blanks up to `width` characters; never cut.
  void write_left(std::string_view text, std::size_t width);
  // Numbers, left-justified in `width` characters ("%-*lu", "%-*ld").
  void write_unsigned(std::uint64_t value, std::size_t width = 0);
  void write_signed(std::int64_t value, std::size_t width = 0);
  // Lower-case hexadecimal digits, at least `digits` of them ("%0*lx").
  void write_hex(std::uint64_t value, std::size_t digits = 0);

  // False once any write, flush or close has failed.
  bool ok() const { return ok_; }
  bool flush();
  // Flushes and closes the sink; false if anything written was lost.
  bool close();
  OutputSink* sink() const { return sink_; }

 private:
  bool drain();
  void write_long(std::string_view text);
  void slow_printf(const char* format, std::va_list args);
  void pad_and_write(const char* text, std::size_t size, int width, bool left, char fill, bool negative);
  static constexpr std::size_t kBufferSize = 1 << 16;
  OutputSink* sink_;
  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t used_ = 0;
  bool ok_ = true;
  bool closed_ = false;
};

}  // namespace kalvero
