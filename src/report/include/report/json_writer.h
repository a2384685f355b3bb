// A streaming JSON writer on the run's Output: values go out as they are
// handed over, with the commas and colons between them, and nothing of the
// document is kept but how deep it is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/output.h"

namespace kalvero {

namespace json_detail {
// The two digits of every byte.
inline constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  constexpr char kDigits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    pairs[static_cast<std::size_t>(2 * b)] = kDigits[b >> 4];
    pairs[static_cast<std::size_t>(2 * b + 1)] = kDigits[b & 0xF];
  }
  return pairs;
}();

}  // namespace json_detail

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

  // The levels of objects and arrays a document may nest, far more than any
  // of the program's documents (seven). Opening one more is a fault of the
  // program: it throws std::logic_error, as closing one that is not open does.
  static constexpr unsigned kMaxDepth = 32;

  explicit JsonWriter(Output& out) : out_(out) {}

  // An object, open while it lives: the constructor writes the opening brace
  // (with the comma before it), the destructor the closing one.
  class Object {
   public:
    [[nodiscard]] explicit Object(JsonWriter& w) : w_(w) { w.open('{'); }
    // An object whose first members, up to and with the next member's name,
    // are `head`: {"group":"Control","index": . The value comes next.
    [[nodiscard]] Object(JsonWriter& w, std::string_view head) : w_(w) { w.object_head(head); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() { w_.close('}'); }

   private:
    JsonWriter& w_;
  };
  // An array, open while it lives, as an Object.
  class Array {
   public:
    [[nodiscard]] explicit Array(JsonWriter& w) : w_(w) { w.open('['); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() { w_.close(']'); }

   private:
    JsonWriter& w_;
  };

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
  // Numbers are written straight into the output buffer, with their comma.
  void number(std::int64_t v) {
    char* p = out_.reserve(kMaxDigits + 2);
    p = separate_into(p);
    out_.commit(put_signed(p, v));
  }
  void number(std::uint64_t v) {
    char* p = out_.reserve(kMaxDigits + 1);
    p = separate_into(p);
    out_.commit(put_decimal(p, v));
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

  // Opens a field's object and writes its first members:
  // {"offset":o,"length":l,"name":"<name>","value": . `name` is the
  // program's own: printable ASCII without quotes or backslashes. The value
  // comes next, then more members with key(); field_tail() closes it.
  void field_head(std::uint64_t offset, std::uint64_t length, std::string_view name);
  // The same with the value, all in one run of the buffer, for a name of at
  // most kMaxPlainName bytes: a number, or a text written as it is between
  // quotes (printable ASCII without quotes or backslashes, at most
  // kMaxPlainText bytes).
  static constexpr std::size_t kMaxPlainName = 255;
  static constexpr std::size_t kMaxPlainText = 512;
  void number_field_head(std::uint64_t offset, std::uint64_t length, std::string_view name, std::int64_t value);
  void text_field_head(std::uint64_t offset, std::uint64_t length, std::string_view name, std::string_view text);
  // Ends such an object: "note" (the parts joined, escaped as a string
  // needs) when there are parts, "raw" (the bytes in hexadecimal), and the
  // closing brace.
  void field_tail(std::span<const char* const> note_parts, std::string_view joiner, std::span<const std::uint8_t> raw);

 private:
  // The room an offset is copied into, at least its digits.
  static constexpr std::size_t kOffsetRoom = 24;

  // The offset of a field: mostly a few bytes past the one before, so only
  // its last two digits are worked out anew.
  char* put_offset(char* p, std::uint64_t v) {
    if (v >= last_offset_ && v - last_offset_ < 100 && last_offset_size_ >= 2) {
      const auto low = static_cast<unsigned>(last_offset_ % 100 + (v - last_offset_));
      if (low < 100) {
        const std::size_t high = last_offset_size_ - 2;
        // All of the kept text, whatever its length: a copy of a size known
        // here is a few moves, not a call (the room reserved holds it). It
        // is copied before its two digits change, which the copy would
        // otherwise have to wait for.
        std::memcpy(p, last_offset_text_, sizeof last_offset_text_);
        const char d0 = output_detail::kPairs[low * 2];
        const char d1 = output_detail::kPairs[low * 2 + 1];
        p[high] = d0;
        p[high + 1] = d1;
        last_offset_text_[high] = d0;
        last_offset_text_[high + 1] = d1;
        last_offset_ = v;
        return p + last_offset_size_;
      }
    }
    char* const end = put_decimal(p, v);
    last_offset_ = v;
    last_offset_size_ = static_cast<std::size_t>(end - p);
    std::memcpy(last_offset_text_, p, sizeof last_offset_text_);
    return end;
  }
  std::uint64_t last_offset_ = 0;
  std::size_t last_offset_size_ = 0;
  char last_offset_text_[kOffsetRoom] = {};

  static char* copy(char* to, std::string_view s) {
    std::memcpy(to, s.data(), s.size());
    return to + s.size();
  }
  // The same for a text of any length, most of them short (names, texts of
  // a field): two moves that overlap read nothing outside the text, and
  // cost no call.
  static char* copy_short(char* to, std::string_view s) {
    const char* from = s.data();
    const std::size_t n = s.size();
    if (n > 32) {
      std::memcpy(to, from, n);
    } else if (n >= 16) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    return to + n;
  }
  // What follows a field's name, up to its value.
  static constexpr std::string_view kAfterName = "\",\"value\":";
  static constexpr std::size_t kHeadRoom = kOffsetRoom + kMaxDigits + 40;

  // {"offset":o,"length":l,"name":" into kHeadRoom bytes reserved already,
  // the object opened.
  char* field_head_into(char* p, std::uint64_t offset, std::uint64_t length) {
    p = separate_into(p);
    *p++ = '{';
    enter(false);  // the members below are out
    p = copy(p, "\"offset\":");
    p = put_offset(p, offset);
    p = copy(p, ",\"length\":");
    // Most fields are of one to four bytes.
    if (length < 10) {
      *p++ = static_cast<char>('0' + length);
    } else {
      p = put_decimal(p, length);
    }
    return copy(p, ",\"name\":\"");
  }

  // Bytes as pairs of hexadecimal digits, into room for two a byte.
  static char* hex_into(char* p, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
      std::memcpy(p, &json_detail::kHexPairs[2 * std::size_t{b}], 2);
      p += 2;
    }
    return p;
  }

  // separate(), into bytes reserved already.
  char* separate_into(char* p) {
    if (after_key_) {
      after_key_ = false;
    } else if (depth_ > 0) {
      if (!first_[depth_]) *p++ = ',';
      first_[depth_] = false;
    }
    return p;
  }

  // The bytes of a string, escaped, without quotes.
  void escaped(std::string_view s);
  // The same for a text up to its NUL, read once: plain bytes are copied as
  // they are met, and the first that needs escaping hands the rest on.
  void escaped(const char* s) {
    constexpr std::size_t kRun = 128;
    char* p = out_.reserve(kRun);
    std::size_t i = 0;
    for (; i < kRun; ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c < 0x20 || c == '"' || c == '\\') break;
      p[i] = static_cast<char>(c);
    }
    out_.commit(p + i);
    if (i < kRun && s[i] == '\0') return;
    escaped(std::string_view(s + i));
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
    enter(true);
  }
  // Opens an object whose first members are `head`; see Object.
  void object_head(std::string_view head) {
    separate();
    out_.write(head);
    enter(false);
    after_key_ = true;
  }
  void close(char c) {
    leave();
    after_key_ = false;
    out_.put(c);
  }
  // One level deeper, with a member or element out in it or not.
  void enter(bool first) {
    if (depth_ == kMaxDepth) [[unlikely]] fault("JSON document nested deeper than JsonWriter::kMaxDepth");
    first_[++depth_] = first;
  }
  void leave() {
    if (depth_ == 0) [[unlikely]] fault("JSON object or array closed that is not open");
    --depth_;
  }
  [[noreturn, gnu::cold]] static void fault(const char* what);

  Output& out_;
  unsigned depth_ = 0;
  bool after_key_ = false;
  // For each level open (the first, 0, being outside any), whether nothing
  // is out in it yet.
  bool first_[kMaxDepth + 1] = {};
};


// The writers of a field, inline: a dump calls them for every field.
inline void JsonWriter::field_head(std::uint64_t offset, std::uint64_t length, std::string_view name) {
  out_.commit(field_head_into(out_.reserve(kHeadRoom), offset, length));
  out_.write(name);
  out_.write(kAfterName);
  after_key_ = true;
}

inline void JsonWriter::number_field_head(std::uint64_t offset, std::uint64_t length, std::string_view name,
                                   std::int64_t value) {
  char* p = out_.reserve(kHeadRoom + kMaxPlainName + kAfterName.size() + kMaxDigits + 1);
  p = copy(copy_short(field_head_into(p, offset, length), name), kAfterName);
  out_.commit(put_signed(p, value));
}

inline void JsonWriter::text_field_head(std::uint64_t offset, std::uint64_t length, std::string_view name,
                                 std::string_view text) {
  char* p = out_.reserve(kHeadRoom + kMaxPlainName + kAfterName.size() + kMaxPlainText + 2);
  p = copy(copy_short(field_head_into(p, offset, length), name), kAfterName);
  *p++ = '"';
  p = copy_short(p, text);
  *p++ = '"';
  out_.commit(p);
}

inline void JsonWriter::field_tail(std::span<const char* const> note_parts, std::string_view joiner,
                            std::span<const std::uint8_t> raw) {
  if (!note_parts.empty()) {
    out_.write(",\"note\":\"", 9);
    for (std::size_t i = 0; i < note_parts.size(); ++i) {
      if (i > 0) escaped(joiner);
      escaped(note_parts[i]);
    }
    out_.put('"');
  }
  constexpr std::size_t kInline = 64;
  if (raw.size() > kInline) {
    key<"raw">();
    hex(raw);
    close('}');
    return;
  }
  char* p = out_.reserve(2 * kInline + 16);
  p = hex_into(copy(p, ",\"raw\":\""), raw);
  *p++ = '"';
  *p++ = '}';
  out_.commit(p);
  leave();
  after_key_ = false;
}

}  // namespace kalvero
