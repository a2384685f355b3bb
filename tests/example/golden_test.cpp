// The reports of the bundled example file, whole and byte for byte: the
// listing, the full dump, the check and every record shown on its own. The
// expected texts in tests/golden/example are the program's output as it was
// when they were written; a change that keeps behaviour edits none of them.
// A failure shows the line diff of the two texts; KALVERO_UPDATE_GOLDEN=1
// writes the expected files anew instead (support/golden.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/golden.h"
#include "support/run.h"
#include "support/text_diff.h"

namespace kalvero::test {
namespace {

const std::string kGolden = KALVERO_SOURCE_DIR "/tests/golden/example/";
const std::string kExample = "examples/dorvel.cfg";

RunResult run_on_example(std::vector<std::string> args) {
  args.push_back(kExample);
  return run_binary(args, KALVERO_SOURCE_DIR);
}

struct WholeReport {
  const char* golden;
  std::vector<std::string> args;
  int status;
};

TEST(ExampleGolden, WholeReportsAreByteIdentical) {
  const WholeReport cases[] = {
      {"list.txt", {"/l"}, 0},
      {"dump.txt", {"/s"}, 0},
      {"check.txt", {"/c"}, 0},
  };
  for (const WholeReport& c : cases) {
    const RunResult r = run_on_example(c.args);
    EXPECT_EQ(r.status, c.status) << c.golden;
    EXPECT_TRUE(matches_golden_file(r.out, kGolden + c.golden));
  }
}

// The dry run of a deletion, on a copy that it must leave as it was.
TEST(ExampleGolden, DryRunOfADeletionIsByteIdentical) {
  TempDir dir;
  std::filesystem::copy_file(KALVERO_SOURCE_DIR "/" + kExample, dir.path() / "dorvel.cfg");
  const RunResult r =
      run_binary({"/n", "/d", "/g", "Mailbox", "/t", "Content Column Info", "dorvel.cfg"}, dir.path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(matches_golden_file(r.out, kGolden + "dry_run.txt"));
  EXPECT_EQ(read_file((dir.path() / "dorvel.cfg").string()), read_file(KALVERO_SOURCE_DIR "/" + kExample));
}

// show.txt holds, for every record the listing names, a line
// "### <group>|<type>" and then the output of /s /g <group> /t <type>. When
// updating, the outputs are written anew under the same lines.
TEST(ExampleGolden, EveryRecordShownOnItsOwnIsByteIdentical) {
  const std::string all = read_text_file(kGolden + "show.txt");
  ASSERT_FALSE(all.empty());
  std::string rewritten;
  std::size_t at = 0, shown = 0;
  while (at < all.size()) {
    ASSERT_EQ(all.compare(at, 4, "### "), 0) << "at byte " << at;
    const std::size_t eol = all.find('\n', at);
    const std::string names = all.substr(at + 4, eol - at - 4);
    const std::size_t bar = names.find('|');
    ASSERT_NE(bar, std::string::npos) << names;
    // Each output ends with its form feed, right before the next "### ".
    std::size_t next = all.find("\f### ", eol);
    next = next == std::string::npos ? all.size() : next + 1;
    const std::string expected = all.substr(eol + 1, next - eol - 1);
    const RunResult r = run_on_example({"/s", "/g", names.substr(0, bar), "/t", names.substr(bar + 1)});
    EXPECT_EQ(r.status, 0) << names;
    if (!updating_golden()) {
      EXPECT_TRUE(same_text(r.out, expected, names));
    }
    rewritten += all.substr(at, eol + 1 - at) + r.out;
    ++shown;
    at = next;
  }
  EXPECT_EQ(shown, 70u);
  if (updating_golden()) write_golden(kGolden + "show.txt", rewritten);
}

// A failure shows the texts aligned: lines put in or taken out show as
// such, and not as every line after them changed.
TEST(GoldenDifference, OneLinePutInShowsAsOneLine) {
  EXPECT_EQ(line_diff("a\nb\nc\n", "a\nb\nc\n"), "");
  std::string expected, got;
  for (int i = 1; i <= 40; ++i) {
    expected += "line " + std::to_string(i) + "\n";
    got += "line " + std::to_string(i) + "\n";
    if (i == 20) got += "new\n";
  }
  // Twelve shared lines either side, and only the new one marked.
  std::string want = "--- expected\n+++ got\n@@ -9,24 +9,25 @@\n";
  for (int i = 9; i <= 32; ++i) {
    want += " \"line " + std::to_string(i) + "\"\n";
    if (i == 20) want += "+\"new\"\n";
  }
  EXPECT_EQ(line_diff(expected, got), want);
  // Taken out: one "-" line; at the very start, a hunk from the first line.
  EXPECT_EQ(line_diff("x\na\nb\n", "a\nb\n", 1),
            "--- expected\n+++ got\n"
            "@@ -1,2 +1,1 @@\n"
            "-\"x\"\n"
            " \"a\"\n");
}

TEST(GoldenDifference, AChangedLineIsTakenOutThenPutIn) {
  EXPECT_EQ(line_diff("a\nb\nc\nd\ne\n", "a\nB\nc\nd\ne\n", 1),
            "--- expected\n+++ got\n"
            "@@ -1,3 +1,3 @@\n"
            " \"a\"\n"
            "-\"b\"\n"
            "+\"B\"\n"
            " \"c\"\n");
  // Changes far apart are hunks of their own; near ones share one.
  EXPECT_EQ(line_diff("1\n2\n3\n4\n5\n6\n7\n", "x\n2\n3\n4\n5\n6\ny\n", 1),
            "--- expected\n+++ got\n"
            "@@ -1,2 +1,2 @@\n"
            "-\"1\"\n"
            "+\"x\"\n"
            " \"2\"\n"
            "@@ -6,2 +6,2 @@\n"
            " \"6\"\n"
            "-\"7\"\n"
            "+\"y\"\n");
  EXPECT_EQ(line_diff("1\n2\n3\n4\n", "x\n2\n3\ny\n", 1),
            "--- expected\n+++ got\n"
            "@@ -1,4 +1,4 @@\n"
            "-\"1\"\n"
            "+\"x\"\n"
            " \"2\"\n"
            " \"3\"\n"
            "-\"4\"\n"
            "+\"y\"\n");
}

// Bytes that are not printable are escaped, and so are quotes; a text that
// ends early lacks the lines after it; a last line without its line break
// says so.
TEST(GoldenDifference, EscapesBytesAndShowsAMissingLineBreak) {
  EXPECT_EQ(line_diff("x\f\xE9\ny\n", "x\f\xE9\n", 0),
            "--- expected\n+++ got\n"
            "@@ -2,1 +1,0 @@\n"
            "-\"y\"\n");
  EXPECT_EQ(line_diff("\f\xE9\n", "\f\xE9 \"q\"\n"),
            "--- expected\n+++ got\n"
            "@@ -1,1 +1,1 @@\n"
            "-\"\\f\\xe9\"\n"
            "+\"\\f\\xe9 \\\"q\\\"\"\n");
  EXPECT_EQ(line_diff("end\n", "end"),
            "--- expected\n+++ got\n"
            "@@ -1,1 +1,1 @@\n"
            "-\"end\"\n"
            "+\"end\" (no line break after it)\n");
}

// Sets the switch to `value`, or takes it away (nullptr).
void set_update_switch(const char* value) {
#if defined(_WIN32)
  _putenv_s("KALVERO_UPDATE_GOLDEN", value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv("KALVERO_UPDATE_GOLDEN");
  } else {
    setenv("KALVERO_UPDATE_GOLDEN", value, 1);
  }
#endif
}

// The switch writes the expected file with what the run gave, byte for
// byte; without it, or set to anything but 1, the file is compared and a
// difference fails.
TEST(GoldenDifference, TheUpdateSwitchWritesTheExpectedFile) {
  const char* const given = std::getenv("KALVERO_UPDATE_GOLDEN");
  const std::optional<std::string> before = given ? std::optional<std::string>(given) : std::nullopt;
  TempDir dir;
  const std::string path = (dir.path() / "report.txt").string();
  write_golden(path, "old\n");
  const std::string report = "new\r\n\f\n";
  set_update_switch(nullptr);
  EXPECT_FALSE(matches_golden_file(report, path));
  set_update_switch("0");
  EXPECT_FALSE(matches_golden_file(report, path));
  EXPECT_EQ(read_text_file(path), "old\n");
  set_update_switch("1");
  EXPECT_TRUE(matches_golden_file(report, path));
  set_update_switch(nullptr);
  EXPECT_EQ(read_text_file(path), report);
  EXPECT_TRUE(matches_golden_file(report, path));
  set_update_switch(before ? before->c_str() : nullptr);
}

}  // namespace
}  // namespace kalvero::test
