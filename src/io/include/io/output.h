// The one checked output path of the program. Every report line goes through
// an Output, which buffers the text and remembers the first failed write, so
// the driver can turn a lost line into exit status 3.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kalvero {

// Why a sink lost bytes: the system's reason, and whether it is that the
// reader went away (a pipe closed at its other end).
struct SinkFailure {
  std::string reason;
  bool reader_gone = false;
};

// Where the bytes finally go: standard output, an /o file, or a string in tests.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool write(const char* data, std::size_t size) = 0;
  virtual bool flush() = 0;
  virtual bool close() = 0;
  // Why the first write, flush or close that failed did; nothing when none
  // did, or when the sink cannot tell.
  virtual std::optional<SinkFailure> failure() const { return std::nullopt; }
  // True when the bytes go to a terminal, which may be shown a line that is
  // drawn again in place.
  virtual bool is_terminal() const { return false; }
};

// A stdio stream. Text is written byte for byte; newline translation, where a
// platform has one, is the stream's business.
class FileSink final : public OutputSink {
 public:
  // The stream must not have been written yet: the Output above it holds the
  // bytes, so the stream itself is made unbuffered and each drain reaches
  // the file in one write.
  FileSink(std::FILE* file, bool owned) : file_(file), owned_(owned) {
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~FileSink() override;
  bool write(const char* data, std::size_t size) override;
  bool flush() override;
  bool close() override;
  std::optional<SinkFailure> failure() const override { return failure_; }
  bool is_terminal() const override;

 private:
  // Keeps the reason of the first failure, from errno.
  bool failed();
  // A pipe's buffer grown to kPipeBuffer where the system allows, once a
  // long output is seen coming: each wake of the reader then takes more.
  void widen_pipe();
  static constexpr int kPipeBuffer = 1 << 18;
  static constexpr std::size_t kLongWrite = std::size_t{1} << 15;
  std::FILE* file_;
  bool owned_;
  bool pipe_widened_ = false;
  std::optional<SinkFailure> failure_;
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
  std::optional<SinkFailure> failure() const override {
    if (fail_writes_ || fail_close_) return why_;
    return std::nullopt;
  }
  void fail_writes(SinkFailure why = {"No space left on device", false}) {
    fail_writes_ = true;
    why_ = std::move(why);
  }
  void fail_close(SinkFailure why = {"No space left on device", false}) {
    fail_close_ = true;
    why_ = std::move(why);
  }
  std::string text;

 private:
  bool fail_writes_ = false;
  bool fail_close_ = false;
  SinkFailure why_;
};

// Number conversions straight into a caller's bytes: each writes the digits
// of `v` at `p`, without padding, and returns the end. Room for 20 bytes
// covers any value.
inline constexpr std::size_t kMaxDigits = 20;

namespace output_detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the n digits of v backwards from end.
template <typename Unsigned>
inline void put_digits(char* end, Unsigned v) {
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    end -= 2;
    end[0] = kPairs[pair];
    end[1] = kPairs[pair + 1];
  }
  if (v >= 10) {
    end[-2] = kPairs[v * 2];
    end[-1] = kPairs[v * 2 + 1];
  } else {
    end[-1] = static_cast<char>('0' + v);
  }
}

inline constexpr std::uint64_t kPowers[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull,
    1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull};

// The count of decimal digits: about log10 from the bit width, then one
// comparison to settle it.
inline unsigned decimal_digits(std::uint64_t v) {
  const unsigned guess = static_cast<unsigned>(std::bit_width(v | 1)) * 1233u >> 12;
  return guess + ((v | 1) >= kPowers[guess] ? 1u : 0u);
}

}  // namespace output_detail

inline char* put_decimal(char* p, std::uint64_t v) {
  // Lengths and most values of a dump are one or two digits.
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) {
    p[0] = output_detail::kPairs[v * 2];
    p[1] = output_detail::kPairs[v * 2 + 1];
    return p + 2;
  }
  // Most values fit in 32 bits, whose digits are counted by comparisons that
  // do not wait on one another, and whose divisions are cheaper.
  if (v <= 0xFFFFFFFFu) {
    const auto w = static_cast<std::uint32_t>(v);
    const unsigned n = 1u + (w >= 10u) + (w >= 100u) + (w >= 1000u) + (w >= 10000u) + (w >= 100000u) +
                       (w >= 1000000u) + (w >= 10000000u) + (w >= 100000000u) + (w >= 1000000000u);
    output_detail::put_digits(p + n, w);
    return p + n;
  }
  char* const end = p + output_detail::decimal_digits(v);
  output_detail::put_digits(end, v);
  return end;
}

inline char* put_signed(char* p, std::int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return put_decimal(p, 0ull - static_cast<std::uint64_t>(v));
  }
  return put_decimal(p, static_cast<std::uint64_t>(v));
}

// Lower-case hexadecimal digits, at least `min_digits` of them (at most 16).
inline char* put_hex(char* p, std::uint64_t v, unsigned min_digits = 1) {
  unsigned n = (static_cast<unsigned>(std::bit_width(v)) + 3) / 4;
  if (n < min_digits) n = min_digits;
  if (n == 0) n = 1;
  for (unsigned i = n; i-- > 0;) {
    p[i] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  }
  return p + n;
}

class Output {
 public:
  // What the buffer holds before it first fills: a short run's whole text
  // (a listing, a check, a message), in memory of a size a short run touches
  // anyway. An output that fills it is a long one, and goes on through a
  // buffer of kLongBuffer.
  static constexpr std::size_t kFirstBuffer = 1 << 13;

  explicit Output(OutputSink* sink) : sink_(sink) {}
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Formatted text; the format strings are the report's own, verbatim.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write(std::string_view text) {
    if (text.size() <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      write_long(text);
    }
  }
  void write(const char* data, std::size_t size) { write(std::string_view(data, size)); }
  void put(char c) {
    if (used_ == capacity_) spill();
    buffer_[used_++] = c;
  }
  // Room for n bytes, n at most kMaxRoom, written straight into the buffer
  // from the pointer returned; commit() takes the end of what was written.
  static constexpr std::size_t kMaxRoom = 4096;
  char* reserve(std::size_t n) {
    if (capacity_ - used_ < n) spill();
    return buffer_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  void blanks(std::size_t n) {
    if (n <= kBlankRun) {
      char* p = reserve(kBlankRun);
      std::memset(p, ' ', kBlankRun);
      commit(p + n);
    } else {
      long_blanks(n);
    }
  }
  // `text` followed by blanks up to `width` characters; never cut.
  void write_left(std::string_view text, std::size_t width);
  // Numbers, left-justified in `width` characters ("%-*lu", "%-*ld").
  void write_unsigned(std::uint64_t value, std::size_t width = 0);
  void write_signed(std::int64_t value, std::size_t width = 0);
  // Lower-case hexadecimal digits, at least `digits` of them ("%0*lx").
  void write_hex(std::uint64_t value, std::size_t digits = 0);

  // False once any write, flush or close has failed.
  bool ok() const { return ok_; }
  // Why, once ok() is false: the sink's reason, or the system's words for an
  // input/output error when the sink cannot tell.
  SinkFailure failure() const;
  bool flush();
  // Flushes and closes the sink; false if anything written was lost.
  bool close();
  OutputSink* sink() const { return sink_; }

 private:
  bool drain();
  // The buffer has no room left: out it goes, and an output that fills it
  // is a long one, which goes on in pieces of kLongBuffer, each one write.
  void spill();
  void write_long(std::string_view text);
  void long_blanks(std::size_t n);
  static constexpr std::size_t kBlankRun = 64;
  void slow_printf(const char* format, std::va_list args);
  void pad_and_write(const char* text, std::size_t size, int width, bool left, char fill, bool negative);
  static constexpr std::size_t kLongBuffer = 1 << 18;
  OutputSink* sink_;
  std::size_t capacity_ = kFirstBuffer;
  std::unique_ptr<char[]> buffer_{new char[kFirstBuffer]};
  std::size_t used_ = 0;
  bool ok_ = true;
  bool closed_ = false;
};

}  // namespace kalvero
