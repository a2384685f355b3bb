/*
 * Sends text to a stream through a buffer, formatting it printf-style on the way. Output gathers
 * text in buffer_ and drain() hands it to sink_; FileSink carries the bytes on to a stdio file and
 * keeps the reason of its first failure. Once ok_ is false, drain() drops the text instead of
 * writing it, and flush(), close() and failure() tell the caller. A caller who needs the outcome
 * calls close() last, since the destructor flushes but cannot report the result.
 */
#include "io/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace kalvero {

FileSink::~FileSink() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

// Returns false so that callers can end in a test followed by "|| failed()". Only the first
// failure is kept; later ones leave failure_ alone.
bool FileSink::failed() {
  const int error = errno;
  if (!failure_) {
    failure_ = SinkFailure{std::generic_category().message(error != 0 ? error : EIO), error == EPIPE};
  }
  return false;
}

bool FileSink::is_terminal() const {
#if defined(_WIN32)
  return file_ != nullptr && _isatty(_fileno(file_)) != 0;
#else
  return file_ != nullptr && isatty(fileno(file_)) != 0;
#endif
}

void FileSink::widen_pipe() {
  // Set before the checks, so a file that is no pipe, or a pipe that refuses, is not tried again
  // at the next long write.
  pipe_widened_ = true;
#if defined(__linux__) && defined(F_SETPIPE_SZ)
  const int fd = fileno(file_);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  // Only ever grown; a refusal (a limit on pipes' memory) leaves it as it was.
  const int now = fcntl(fd, F_GETPIPE_SZ);
  if (now >= 0 && now < kPipeBuffer) fcntl(fd, F_SETPIPE_SZ, kPipeBuffer);
#endif
}

bool FileSink::write(const char* data, std::size_t size) {
  if (!pipe_widened_ && size >= kLongWrite && file_ != nullptr) widen_pipe();
  // Cleared after widen_pipe(), whose system calls may set errno; otherwise failed() could report
  // an old error. With no file, errno stays 0 and the reason becomes EIO.
  errno = 0;
  if (file_ == nullptr) return failed();
  return std::fwrite(data, 1, size, file_) == size || failed();
}

bool FileSink::flush() {
  errno = 0;
  if (file_ == nullptr) return failed();
  return std::fflush(file_) == 0 || failed();
}

bool FileSink::close() {
  errno = 0;
  if (file_ == nullptr) return failed();
  std::FILE* f = file_;
  // Forgotten before fclose, because the stream is gone even when fclose fails; the destructor
  // then has nothing to close twice.
  file_ = nullptr;
  return std::fclose(f) == 0 || failed();
}

Output::~Output() {
  if (!closed_) flush();
}

bool Output::drain() {
  if (used_ == 0) return ok_;
  if (ok_ && !sink_->write(buffer_.get(), used_)) ok_ = false;
  // Emptied after a failure too: spill() and write_long() rely on the whole buffer being free.
  used_ = 0;
  return ok_;
}

void Output::spill() {
  drain();
  // The first spill moves to the larger buffer; later ones keep it.
  if (capacity_ < kLongBuffer) {
    buffer_.reset(new char[kLongBuffer]);  // empty: nothing to keep
    capacity_ = kLongBuffer;
  }
}

// A text that does not fit in what is left of the buffer: the buffer goes
// out first, and a text as long as the buffer goes straight to the sink.
void Output::write_long(std::string_view text) {
  spill();
  if (text.size() >= capacity_) {
    if (ok_ && !sink_->write(text.data(), text.size())) ok_ = false;
    return;
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

namespace {

// True when every conversion of the format is one the fast path knows:
// flags "-" and "0", a width of digits or "*", an optional "l", and one of
// d i u x c s %. Anything else goes through vsnprintf.
bool fast_format(const char* f) {
  for (const char* p = std::strchr(f, '%'); p != nullptr; p = std::strchr(p, '%')) {
    ++p;
    while (*p == '-' || *p == '0') ++p;
    if (*p == '*') {
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'l') ++p;
    switch (*p) {
      case 'd': case 'i': case 'u': case 'x': case 'c': case 's': case '%':
        // Steps past the letter, so that the second % of %% is not taken for the start of another
        // conversion.
        ++p;
        break;
      default:
        // So %.2f fails at the dot, %lld at its second l, and a lone % at the end of the string.
        return false;
    }
  }
  return true;
}

// Writes v in base 10 or 16 backwards into the end of `buf`; returns the start.
char* digits(char* end, unsigned long long v, bool hex) {
  char* p = end;
  if (hex) {
    // Tests after writing, so that 0 still gives one digit.
    do {
      *--p = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0);
  } else {
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
  }
  return p;
}

}  // namespace

// The sign goes after blanks but before zeros. For 42 with negative set and width 6, shown is 3
// and padding 3: blank fill gives three blanks and -42, zero fill gives -00042, and left gives -42
// and three blanks. A text wider than width is written whole.
void Output::pad_and_write(const char* text, std::size_t size, int width, bool left, char fill, bool negative) {
  std::size_t shown = size + (negative ? 1 : 0);
  std::size_t padding = width > 0 && static_cast<std::size_t>(width) > shown ? static_cast<std::size_t>(width) - shown : 0;
  if (!left && fill == ' ') {
    while (padding--) put(' ');
    // The loop's last test wrapped padding round to its largest value; without this reset the loop
    // at the end would run on.
    padding = 0;
  }
  if (negative) put('-');
  if (!left && fill == '0') {
    while (padding--) put('0');
    padding = 0;
  }
  write(std::string_view(text, size));
  while (padding--) put(' ');
}

void Output::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // Decided before any argument is read, as slow_printf() needs args from the first one.
  if (!fast_format(format)) {
    slow_printf(format, args);
    va_end(args);
    return;
  }
  const char* p = format;
  while (*p != '\0') {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      write(std::string_view(p));
      break;
    }
    if (percent != p) write(std::string_view(p, static_cast<std::size_t>(percent - p)));
    p = percent + 1;
    bool left = false;
    char fill = ' ';
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') fill = '0';
      else break;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    if (left) fill = ' ';
    bool is_long = false;
    if (*p == 'l') {
      is_long = true;
      ++p;
    }
    char buf[32];
    char* const end = buf + sizeof buf;
    switch (*p++) {
      case 'd':
      case 'i': {
        const long long v = is_long ? va_arg(args, long) : va_arg(args, int);
        // Negated as unsigned, because the lowest signed value has no positive counterpart. With
        // 64 bits, -5 converts to 2^64 - 5, and 0 minus that wraps to 5.
        const unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        char* s = digits(end, magnitude, false);
        pad_and_write(s, static_cast<std::size_t>(end - s), width, left, fill, v < 0);
        break;
      }
      case 'u':
      case 'x': {
        // The switch has already moved p past the letter.
        const bool hex = p[-1] == 'x';
        const unsigned long long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
        char* s = digits(end, v, hex);
        pad_and_write(s, static_cast<std::size_t>(end - s), width, left, fill, false);
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        pad_and_write(&c, 1, width, left, ' ', false);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        pad_and_write(text, std::strlen(text), width, left, ' ', false);
        break;
      }
      case '%':
        put('%');
        break;
    }
  }
  va_end(args);
}

void Output::slow_printf(const char* format, std::va_list args) {
  // Format straight into the free part of the buffer; only a line longer than
  // what is left takes a second pass.
  std::size_t room = capacity_ - used_;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  std::va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buffer_.get() + used_, room, format, args);
  if (n < 0) {
    ok_ = false;
    va_end(again);
    return;
  }
  // An equal count does not fit, since vsnprintf keeps a byte for the terminator: with room 10, 9
  // characters fit but 10 lose the last. used_ has not moved then, so the cut text does not count
  // as output.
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

void Output::long_blanks(std::size_t n) {
  while (n > kBlankRun) {
    blanks(kBlankRun);
    n -= kBlankRun;
  }
  blanks(n);
}

void Output::write_left(std::string_view text, std::size_t width) {
  write(text);
  if (text.size() < width) blanks(width - text.size());
}

void Output::write_unsigned(std::uint64_t value, std::size_t width) {
  char* p = reserve(kMaxDigits);
  char* end = put_decimal(p, value);
  commit(end);
  const auto n = static_cast<std::size_t>(end - p);
  if (n < width) blanks(width - n);
}

void Output::write_signed(std::int64_t value, std::size_t width) {
  char* p = reserve(kMaxDigits + 1);
  char* end = put_signed(p, value);
  commit(end);
  const auto n = static_cast<std::size_t>(end - p);
  if (n < width) blanks(width - n);
}

void Output::write_hex(std::uint64_t value, std::size_t min_digits) {
  // Zeros beyond the sixteen digits a value can have.
  for (; min_digits > 16; --min_digits) put('0');
  char* p = reserve(16);
  commit(put_hex(p, value, static_cast<unsigned>(min_digits)));
}

SinkFailure Output::failure() const {
  // The sink may have no reason, as when vsnprintf failed and only ok_ was set; EIO stands in.
  if (std::optional<SinkFailure> why = sink_->failure()) return *why;
  return {std::generic_category().message(EIO), false};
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
  // Closed even after a failed write, whereas flush() leaves a failed sink alone.
  if (!sink_->close()) ok_ = false;
  return ok_;
}

}  // namespace kalvero
