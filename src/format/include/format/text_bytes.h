// The texts a configuration file holds are Windows-1252 bytes. These map
// each byte to its character, so that a printer can write the text as UTF-8
// and show what is not printable. Names from the command line and the system
// (paths, arguments) are UTF-8, or bytes that are not: shown_name makes them
// safe to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvero {

// The Unicode code point of a Windows-1252 byte (bytes below 0x80 are
// themselves), or 0 for the five bytes the code page leaves undefined:
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
std::uint32_t windows1252_code_point(std::uint8_t byte);

// Writes the code point as UTF-8 into `out` (at least 4 bytes); returns the
// number of bytes written.
std::size_t utf8_encode(std::uint32_t code_point, char* out);

// The length of the well-formed UTF-8 sequence at the start of `s` (not
// empty), or 0 when its first byte begins none.
std::size_t utf8_sequence(std::string_view s);

// A path or an argument as the text output shows it: its well-formed UTF-8
// as it is, but a control character in caret notation (^[ for ESC, ^? for
// DEL), and each byte that is no part of a well-formed sequence, and each
// byte of a C1 control (U+0080 to U+009F), as <xx>. No name can act on the
// terminal, and what is shown is valid UTF-8.
std::string shown_name(std::string_view name);

}  // namespace kalvero
