// The comparison of a report with its expected text, which a failure shows
// as a line diff, and the switch that writes the expected files anew.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kalvero::test {

// True when KALVERO_UPDATE_GOLDEN=1 is set in the environment: the expected
// files are then written with what the runs give instead of compared with
// it. For a report changed on purpose: run the tests once with it, read the
// diff of the expected files, commit them. Never set in CI, where the
// expected files are the check.
bool updating_golden();

// Writes `text` to the expected file at `path`, byte for byte.
void write_golden(const std::string& path, const std::string& text);

// `got` is `expected`, byte for byte; the failure says `what` differs and
// shows the line diff.
::testing::AssertionResult same_text(const std::string& got, const std::string& expected,
                                     const std::string& what = "the text");

// `got` against the expected file at `path`; when updating, the file
// written with `got`.
::testing::AssertionResult matches_golden_file(const std::string& got, const std::string& path);

}  // namespace kalvero::test
