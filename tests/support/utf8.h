// Whether a text is well-formed UTF-8, as everything the program writes must
// be; shared by the tests, the sweep and the fuzz targets. Written here on
// its own, apart from the printers' code, so that it checks them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalvero::test {

// Where the first byte lies that starts no well-formed sequence (a stray
// continuation byte, a lead byte without its continuations, an overlong
// form, a surrogate, a code point past U+10FFFF), or npos when there is none.
inline std::size_t first_bad_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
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
      return i;
    }
    if (s.size() - i < n) return i;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return i;
    }
    i += n;
  }
  return std::string_view::npos;
}

inline bool valid_utf8(std::string_view s) { return first_bad_utf8(s) == std::string_view::npos; }

}  // namespace kalvero::test
