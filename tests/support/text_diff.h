// Where two texts part, for a failure message that shows it.
#pragma once

#include <cstddef>
#include <string>

namespace kalvero::test {

// The lines of `expected` and `got` aligned on their longest common
// subsequence, as a unified diff: "--- expected" and "+++ got", then for
// each stretch of changes a "@@ -line,count +line,count @@" heading and its
// lines, those only `expected` has marked "-", those only `got` has marked
// "+", and up to `context` shared lines either side marked " ". One line put
// in shows as one "+" line however much follows it. Every line is shown
// between quotes, its bytes that are not printable escaped (a form feed as
// \f), and a last line without its line break says so. Empty when the texts
// are the same.
std::string line_diff(const std::string& expected, const std::string& got, std::size_t context = 12);

}  // namespace kalvero::test
