// The texts a configuration file holds are Windows-1252 bytes. These map
// each byte to its character, so that a printer can write the text as UTF-8
// and show what is not printable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvero {

// The Unicode code point of a Windows-1252 byte (bytes below 0x80 are
// themselves), or 0 for the five bytes the code page leaves undefined:
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
std::uint32_t windows1252_code_point(std::uint8_t byte);

// Writes the code point as UTF-8 into `out` (at least 4 bytes); returns the
// number of bytes written.
std::size_t utf8_encode(std::uint32_t code_point, char* out);

}  // namespace kalvero
