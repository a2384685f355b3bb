// The reports of the bundled example file, whole and byte for byte: the
// listing, the full dump, the check and every record shown on its own. The
// expected texts in tests/golden/example are the program's output as it was
// when they were written; a change that keeps behaviour edits none of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"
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
    const std::string expected = read_text_file(kGolden + c.golden);
    EXPECT_TRUE(r.out == expected) << c.golden << " differs:\n" << first_differing_lines(r.out, expected);
  }
}

// The dry run of a deletion, on a copy that it must leave as it was.
TEST(ExampleGolden, DryRunOfADeletionIsByteIdentical) {
  TempDir dir;
  std::filesystem::copy_file(KALVERO_SOURCE_DIR "/" + kExample, dir.path() / "dorvel.cfg");
  const RunResult r =
      run_binary({"/n", "/d", "/g", "Mailbox", "/t", "Content Column Info", "dorvel.cfg"}, dir.path().string());
  EXPECT_EQ(r.status, 0);
  const std::string expected = read_text_file(kGolden + "dry_run.txt");
  EXPECT_TRUE(r.out == expected) << "dry_run.txt differs:\n" << first_differing_lines(r.out, expected);
  EXPECT_EQ(read_file((dir.path() / "dorvel.cfg").string()), read_file(KALVERO_SOURCE_DIR "/" + kExample));
}

// show.txt holds, for every record the listing names, a line
// "### <group>|<type>" and then the output of /s /g <group> /t <type>.
TEST(ExampleGolden, EveryRecordShownOnItsOwnIsByteIdentical) {
  const std::string all = read_text_file(kGolden + "show.txt");
  ASSERT_FALSE(all.empty());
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
    EXPECT_TRUE(r.out == expected) << names << " differs:\n" << first_differing_lines(r.out, expected);
    ++shown;
    at = next;
  }
  EXPECT_EQ(shown, 70u);
}

// A failure names the first lines that differ, with what was expected and
// what came, so that a changed report is found without a diff of its own.
TEST(GoldenDifference, NamesTheFirstLinesThatDiffer) {
  EXPECT_EQ(first_differing_lines("a\nb\nc\n", "a\nb\nc\n"), "");
  EXPECT_EQ(first_differing_lines("a\nB\nc\nD\n", "a\nb\nc\nd\n", 1),
            "line 2:\n"
            "  expected: \"b\"\n"
            "  got:      \"B\"\n");
  // Bytes that are not printable are escaped; a text that ends early lacks
  // the lines after it.
  EXPECT_EQ(first_differing_lines("x\f\xE9\n", "x\f\xE9\ny\n"),
            "line 2:\n"
            "  expected: \"y\"\n"
            "  got:      (none: the text ends before it)\n");
  EXPECT_EQ(first_differing_lines("\f\xE9 \"q\"\n", "\f\xE9\n"),
            "line 1:\n"
            "  expected: \"\\f\\xe9\"\n"
            "  got:      \"\\f\\xe9 \\\"q\\\"\"\n");
  // A text that differs only in its last line break.
  EXPECT_EQ(first_differing_lines("end", "end\n"),
            "line 1:\n"
            "  expected: \"end\"\n"
            "  got:      \"end\" (no line break after it)\n");
}

}  // namespace
}  // namespace kalvero::test
