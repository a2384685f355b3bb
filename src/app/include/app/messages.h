// The message table of the front end: the error words of each parser result
// and the usage text.
#pragma once

#include <array>

namespace kalvero {

inline constexpr int MESSAGE_COUNT = 11;
inline constexpr int MESSAGE_USAGE = 8;

extern const std::array<const char*, MESSAGE_COUNT> message_table;

}  // namespace kalvero
