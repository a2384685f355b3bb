/*
 * Maps Windows-1252 bytes to code points, encodes code points as UTF-8, and makes names of
 * uncertain encoding printable. shown_name walks a name by the lengths utf8_sequence returns,
 * which decide whether bytes are copied or escaped.
 */
#include "format/text_bytes.h"

namespace kalvero {

namespace {

// Bytes 0x80 to 0x9F; 0xA0 and above are the Latin-1 code points.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

// Byte 0x00 also gives 0, so the result alone does not tell it from an undefined byte.
std::uint32_t windows1252_code_point(std::uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

// No terminating NUL is written. 0x20AC takes the three-byte branch and becomes E2 82 AC.
std::size_t utf8_encode(std::uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

std::size_t utf8_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    // A smaller second byte would encode a value below 0x800, which fits in two bytes.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    // Below 0x90 the value would fit in three bytes; after 0xF4, above 0x8F it would pass
    // 0x10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first, so a sequence cut off by the end of the text is never read past it.
  if (s.size() < n || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

std::string shown_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const auto hex_byte = [&](unsigned char byte) {
    out.push_back('<');
    out.push_back("0123456789abcdef"[byte >> 4]);
    out.push_back("0123456789abcdef"[byte & 0xF]);
    out.push_back('>');
  };
  while (!name.empty()) {
    const auto byte = static_cast<unsigned char>(name[0]);
    const std::size_t n = utf8_sequence(name);
    if (n == 1 && (byte < 0x20 || byte == 0x7F)) {
      out.push_back('^');
      // Flipping bit 6 gives the caret letter: 0x1B becomes 0x5B, '[', and 0x7F becomes 0x3F, '?'.
      out.push_back(static_cast<char>(byte ^ 0x40));
    } else if (n == 0) {
      hex_byte(byte);
    } else if (n == 2 && byte == 0xC2 && static_cast<unsigned char>(name[1]) < 0xA0) {
      // U+0080 to U+009F: a terminal may take them for controls.
      hex_byte(byte);
      hex_byte(static_cast<unsigned char>(name[1]));
    } else {
      out.append(name.data(), n);
    }
    // A bad byte is dropped alone, so the next one gets its own chance: E2 41 shows as <e2>A.
    name.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

}  // namespace kalvero
