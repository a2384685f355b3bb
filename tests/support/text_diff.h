// Where two texts part, for a failure message that shows it.
#pragma once

#include <cstddef>
#include <string>

namespace kalvero::test {

// The first lines in which `got` differs from `expected`, at most
// `max_lines` of them: each with its line number, the line expected and
// the line got, their bytes that are not printable shown escaped (a form
// feed as \f), and a line one text lacks shown as such. Empty when the texts
// are the same.
std::string first_differing_lines(const std::string& got, const std::string& expected, std::size_t max_lines = 3);

}  // namespace kalvero::test
