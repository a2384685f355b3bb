/*
 * Checks a text against an expected file, or rewrites that file when the environment switch is on.
 * matches_golden_file asks updating_golden first, then either passes the text to write_golden or
 * reads the file for same_text to compare.
 */
#include "support/golden.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "support/run.h"
#include "support/text_diff.h"

namespace kalvero::test {

bool updating_golden() {
  // Read at every call, so that a test of the switch can set it.
  const char* value = std::getenv("KALVERO_UPDATE_GOLDEN");
  // Exactly "1" turns it on; unset, empty, "0" and "true" all leave it off.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void write_golden(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Tested after close, so a failed open, write or final flush all end here.
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
  } else {
    std::cerr << "KALVERO_UPDATE_GOLDEN: wrote " << path << "\n";
  }
}

::testing::AssertionResult same_text(const std::string& got, const std::string& expected, const std::string& what) {
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " differs:\n" << line_diff(expected, got);
}

::testing::AssertionResult matches_golden_file(const std::string& got, const std::string& path) {
  if (updating_golden()) {
    write_golden(path, got);
    // A failed write still fails the test, since write_golden has recorded it with ADD_FAILURE.
    return ::testing::AssertionSuccess();
  }
  return same_text(got, read_text_file(path), path);
}

}  // namespace kalvero::test
