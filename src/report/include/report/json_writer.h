// A streaming JSON writer on the run's Output: values go out as they are
// handed over, with the commas and colons between them, and nothing of the
// document is kept but how deep it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/output.h"

namespace kalvero {

class JsonWriter {
 public:
  // A member name as the constant `"name":`.
  struct Name {
    template <std::size_t N>
    consteval Name(const char (&name)[N]) : size(N + 2) {
      text[0] = '"';
      for (std::size_t i = 0; i + 1 < N; ++i) text[i + 1] = name[i];
      text[N] = '"';
      text[N + 1] = ':';
    }
    char text[40] = {};
    std::size_t size;
  };

  explicit JsonWriter(Output& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // A member name, written as it is: w.key<"offset">(). The name with its
  // quotes and colon is one constant, so it goes out in one copy.
  template <Name name>
  void key() {
    separate();
    out_.write(name.text, name.size);
    after_key_ = true;
  }

  // A string of the program's own (names, labels): printable ASCII without
  // quotes or backslashes, written as it is.
  void plain(std::string_view s) {
    separate();
    out_.put('"');
    out_.write(s);
    out_.put('"');
  }
  // A string of UTF-8; quotes, backslashes and control characters escaped.
  void string(std::string_view s);
  void number(std::int64_t v) {
    separate();
    char buf[24];
    char* const end = buf + sizeof buf;
    char* s = digits(end, v < 0 ? 0ull - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
    if (v < 0) *--s = '-';
    out_.write(s, static_cast<std::size_t>(end - s));
  }
  void number(std::uint64_t v) {
    separate();
    char buf[24];
    char* const end = buf + sizeof buf;
    char* s = digits(end, v);
    out_.write(s, static_cast<std::size_t>(end - s));
  }
  void number(std::int32_t v) { number(static_cast<std::int64_t>(v)); }
  void number(std::uint32_t v) { number(static_cast<std::uint64_t>(v)); }
  void boolean(bool v) {
    separate();
    out_.write(v ? std::string_view("true") : std::string_view("false"));
  }
  void null() {
    separate();
    out_.write("null", 4);
  }
  // Bytes as a string of lower-case hexadecimal digits, two a byte.
  void hex(std::span<const std::uint8_t> bytes);

  // How many objects and arrays are open.
  unsigned depth() const { return depth_; }

 private:
  static constexpr unsigned kMaxDepth = 32;

  // Writes the decimal digits of `v` so that they end at `end`; returns
  // where they start.
  static char* digits(char* end, std::uint64_t v) {
    do {
      *--end = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    return end;
  }

  void separate() {
    if (after_key_) {
      after_key_ = false;
    } else if (depth_ > 0) {
      if (!first_[depth_]) out_.put(',');
      first_[depth_] = false;
    }
  }
  void open(char c) {
    separate();
    out_.put(c);
    // Deeper than any document of the program goes; past it commas would be
    // lost, so the level is never left uncounted.
    if (depth_ + 1 < kMaxDepth) ++depth_;
    first_[depth_] = true;
  }
  void close(char c) {
    if (depth_ > 0) --depth_;
    after_key_ = false;
    out_.put(c);
  }

  Output& out_;
  unsigned depth_ = 0;
  bool after_key_ = false;
  bool first_[kMaxDepth] = {};
};

}  // namespace kalvero
