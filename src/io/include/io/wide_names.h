// Windows names: the program holds every name as UTF-8 and hands the system
// UTF-16, so names with letters outside the ANSI code page work.
#pragma once

#if defined(_WIN32)

#include <string>
#include <string_view>

namespace kalvero {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace kalvero

#endif
