// A JSON syntax check that builds nothing and allocates nothing: one pass
// over the text, so the sweep can check a document for every cut of the
// example in an unoptimised build. Follows RFC 8259, strings of valid UTF-8
// included.
#pragma once

#include <cstddef>
#include <string_view>

#include "support/utf8.h"

namespace kalvero::test {

// Recursive descent over one pair of pointers: value() picks a method by the next byte, and
// object() and array() call value() again for what they hold. Each method moves p_ past what it
// accepts, and a fault is passed straight up to valid(), so p_ is not wound back. The text is
// viewed and not copied.
class JsonSyntax {
 public:
  // True when `text` is exactly one JSON value, blanks around it allowed.
  static bool valid(std::string_view text) {
    JsonSyntax s(text);
    s.blanks();
    if (!s.value(0)) return false;
    s.blanks();
    // A whole value followed by more, as in "1 2", leaves p_ short of the end and is refused.
    return s.p_ == s.end_;
  }

 private:
  explicit JsonSyntax(std::string_view t) : p_(t.data()), end_(t.data() + t.size()) {}

  bool more() const { return p_ < end_; }
  unsigned char peek() const { return static_cast<unsigned char>(*p_); }
  bool eat(char c) {
    if (!more() || *p_ != c) return false;
    ++p_;
    return true;
  }
  void blanks() {
    while (more() && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool value(int depth) {
    // The depth limit bounds the recursion, so deeply nested text is refused before it can use up
    // the stack.
    if (!more() || depth > 512) return false;
    switch (*p_) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        // Anything else must be a number. This also refuses a trailing comma: in "[1,]" the "]"
        // arrives here and has no digits.
        return number();
    }
  }

  bool object(int depth) {
    ++p_;
    blanks();
    if (eat('}')) return true;
    do {
      blanks();
      if (!string()) return false;
      blanks();
      if (!eat(':')) return false;
      blanks();
      if (!value(depth + 1)) return false;
      blanks();
    } while (eat(','));
    return eat('}');
  }

  bool array(int depth) {
    ++p_;
    blanks();
    if (eat(']')) return true;
    do {
      blanks();
      if (!value(depth + 1)) return false;
      blanks();
    } while (eat(','));
    return eat(']');
  }

  bool word(std::string_view w) {
    // The length is compared first so the view never reaches past end_.
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  bool digits() {
    const char* start = p_;
    while (more() && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > start;
  }

  bool number() {
    eat('-');
    if (eat('0')) {
      // A leading zero stands alone: "0.5" and "-0" pass, "01" does not.
      if (more() && *p_ >= '0' && *p_ <= '9') return false;
    } else if (!digits()) {
      return false;
    }
    if (eat('.') && !digits()) return false;
    if (more() && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      // At most one sign is taken, so "1e+-5" fails for want of digits.
      if (!eat('+')) eat('-');
      if (!digits()) return false;
    }
    return true;
  }

  static bool hex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  bool string() {
    if (!eat('"')) return false;
    while (more()) {
      const unsigned char c = peek();
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++p_;
        if (!more()) return false;
        const char e = *p_++;
        if (e == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (!more() || !hex(peek())) return false;
            ++p_;
          }
        } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
          return false;
        }
        continue;
      }
      if (c < 0x80) {
        ++p_;
        continue;
      }
      if (!utf8()) return false;
    }
    // Reached only when the text runs out before the closing quote.
    return false;
  }

  // One well-formed UTF-8 sequence of two to four bytes.
  bool utf8() {
    const std::size_t n = utf8_sequence(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
    // string() has already dealt with bytes below 0x80, so a sequence shorter than two bytes is a
    // refusal here.
    if (n < 2) return false;
    p_ += n;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace kalvero::test
