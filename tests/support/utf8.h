// Whether a text is well-formed UTF-8, as everything the program writes must
// be; shared by the tests, the sweep, the JSON syntax check and the fuzz
// targets. Written here on its own, apart from the printers' code, so that
// it checks them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalvero::test {

// The length of the well-formed sequence at the start of `s` (1 for an
// ASCII byte), or 0 when its first byte starts none: a stray continuation
// byte, a lead byte without its continuations, an overlong form, a
// surrogate, a code point past U+10FFFF.
inline std::size_t utf8_sequence(std::string_view s) {
  if (s.empty()) return 0;
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

// Where the first byte lies that starts no well-formed sequence, or npos
// when there is none.
inline std::size_t first_bad_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence(s.substr(i));
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

inline bool valid_utf8(std::string_view s) { return first_bad_utf8(s) == std::string_view::npos; }

// The same check over a text that comes in pieces, as a sink's writes do: a
// sequence may be split between two pieces. Keeps nothing but the bytes of
// a sequence not yet whole.
class Utf8Check {
 public:
  void feed(std::string_view piece) {
    while (ok_ && held_ > 0 && !piece.empty()) {
      held_bytes_[held_++] = piece.front();
      piece.remove_prefix(1);
      if (held_ < sequence_size(held_bytes_[0])) continue;
      ok_ = utf8_sequence(std::string_view(held_bytes_, held_)) == held_;
      held_ = 0;
    }
    for (std::size_t i = 0; ok_ && i < piece.size();) {
      const std::size_t n = utf8_sequence(piece.substr(i));
      if (n > 0) {
        i += n;
        continue;
      }
      // A lead byte whose sequence goes on in the next piece.
      const std::size_t rest = piece.size() - i;
      ok_ = rest < sequence_size(piece[i]);
      if (!ok_) break;
      for (std::size_t k = 0; k < rest; ++k) held_bytes_[k] = piece[i + k];
      held_ = rest;
      break;
    }
  }
  // Everything fed so far is UTF-8, its last sequence whole.
  bool valid() const { return ok_ && held_ == 0; }

 private:
  // The bytes of the sequence a lead byte starts, or 0 for no lead byte.
  static std::size_t sequence_size(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  }
  char held_bytes_[4] = {};
  std::size_t held_ = 0;
  bool ok_ = true;
};

}  // namespace kalvero::test
