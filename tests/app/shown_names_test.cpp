// Paths and arguments echoed by the text output, on standard output and
// standard error, are safe to print: control characters in caret notation,
// bytes of no UTF-8 sequence as <xx>. The document keeps its own escaping.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/text_bytes.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::Fixture;
using test::kBanner;
using test::RunResult;

TEST(ShownName, ControlsInCaretNotationBytesOfNoUtf8AsHex) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain/dorvel.cfg", "plain/dorvel.cfg"},
      {"", ""},
      {"a\x1b]0;title\x07", "a^[]0;title^G"},
      {"tab\there\r\n", "tab^Ihere^M^J"},
      {std::string("nul\0", 4), "nul^@"},
      {"del\x7f", "del^?"},
      // Well-formed UTF-8 stays as it is: two, three and four bytes.
      {"caf\xc3\xa9 \xc2\xa0\xc2\xbe \xe2\x82\xac \xf0\x9f\x93\x81", "caf\xc3\xa9 \xc2\xa0\xc2\xbe \xe2\x82\xac \xf0\x9f\x93\x81"},
      // A Windows-1252 name, and bytes of no sequence.
      {"caf\xe9.cfg", "caf<e9>.cfg"},
      {"\xff\xfe", "<ff><fe>"},
      {"\xe2\x82", "<e2><82>"},          // cut short
      {"\xc0\xaf", "<c0><af>"},          // overlong
      {"\xed\xa0\x80", "<ed><a0><80>"},  // a surrogate
      {"\xf4\x90\x80\x80", "<f4><90><80><80>"},  // past U+10FFFF
      {"\x80x", "<80>x"},
      // A C1 control is well-formed, but a terminal may act on it (U+009B is CSI).
      {"\xc2\x9b" "2J", "<c2><9b>2J"},
      {"\xc2\x85", "<c2><85>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown_name(c.name), c.shown);
  }
}

// Every line that echoes a name shows it so: the headings, the ERROR lines,
// "Failed to open", the deletion's lines and the reasons on standard error.
TEST(ShownName, EveryEchoOfANameIsShownSafely) {
#if defined(_WIN32)
  const std::string dir = "M:\\mem\\";
#else
  const std::string dir = "/mem/";
#endif
  const std::string raw = dir + "\x1b]0;owned\x07/caf\xe9\x1b[2J.cfg";
  const std::string shown = dir + "^[]0;owned^G/caf<e9>^[[2J.cfg";
  const std::string good = dir + "good.cfg";
  const std::vector<std::uint8_t> cfg =
      Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 0)}).build();
  const std::string missing = "KALVERO: " + shown + ": No such file or directory\n";
  const std::string listing =
      "\n\nSorted by occurrence:\n\n"
      "Group                    Type                              offset  length\n"
      "-----------------------  --------------------------------  ------  ------\n"
      "Options                  Font                              892     50  +20\n\f";
  const struct {
    std::vector<std::string> args;
    bool there;  // the file of that name holds a configuration file
    std::string out;
    std::string err;
  } cases[] = {
      {{"/s", raw}, false, "Viewing: " + shown + "\n\nFailed to open " + shown + "\n", missing},
      {{"/c", raw}, false, "Checking: " + shown + "\n\nFailed to open " + shown + "\n", missing},
      {{"/l", raw}, false, "ERROR: File not found: " + shown + ".\n", ""},
      {{"/d", "/g", "Options", "/t", "Font", raw}, false, "Failed to open " + shown + "\n", missing},
      {{"/s", "/g", "Options", "/t", "Font", raw}, true,
       "Viewing: " + shown + "\n\n" + "Record ID 0, group \"Options\", type \"Font\" not found.\n", ""},
      {{"/f", good, raw}, true, "Comparing: " + shown + "\n     with: " + good + "\n\nNo differences.\n", ""},
      {{"/f", raw, good}, true, "Comparing: " + good + "\n     with: " + shown + "\n\nNo differences.\n", ""},
      // Each of several files is named as it is alone.
      {{"/l", good, raw}, true, "Viewing: " + good + listing + "\n\nViewing: " + shown + listing, ""},
      {{"/x\x1b[31m"}, false, "ERROR: Invalid command line argument: /x^[[31m.\n", ""},
      {{"/s", "/g", "Opt\x9b" "ions", "/t", "Font"}, false, "ERROR: Invalid command line argument: Opt<9b>ions.\n",
       "KALVERO: did you mean \"Options\"?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown_name(c.args[0] + " " + c.args.back()));
    test::MemoryFileSystem files;
    files.files[good] = cfg;
    // For /s a file without the record, for /f the same file as the other.
    if (c.there) files.files[raw] = c.args[0] == "/s" ? Fixture().build() : cfg;
    const RunResult res = test::run_in_process(c.args, &files);
    EXPECT_EQ(res.out, kBanner + c.out);
    EXPECT_EQ(res.err, c.err);
  }

  // An /o file that cannot be created, and the lines a failure repeats on
  // standard error.
  test::MemoryFileSystem files;
  files.refused[raw] = "No such file or directory";
  const RunResult out = test::run_in_process({"/l", good, "/o", raw}, &files);
  EXPECT_EQ(out.err.substr(0, out.err.find('\n') + 1), "ERROR: Unable to create output file: " + shown + ".\n");
  files.files[good] = cfg;
  const std::string report = dir + "report.txt";
  const RunResult repeated = test::run_in_process({"/d", "/g", "Options", "/t", "Font", raw, "/o", report}, &files);
  EXPECT_EQ(repeated.err, "Failed to open " + shown + "\n" + missing);
}

// The document writes the path as given, as UTF-8 with JSON's escapes: its
// message is the text's words, not the text's way of showing them.
TEST(ShownName, TheDocumentKeepsItsOwnEscaping) {
#if defined(_WIN32)
  const std::string raw = "M:\\mem\\\x1b[2J\xe9.cfg";
#else
  const std::string raw = "/mem/\x1b[2J\xe9.cfg";
#endif
  const std::string repaired = raw.substr(0, raw.size() - 5) + "\xef\xbf\xbd.cfg";
  test::MemoryFileSystem files;
  const RunResult res = test::run_in_process({"/j", "/s", raw}, &files);
  ASSERT_EQ(test::json_document_problem(res.out), "") << res.out;
  const test::Json doc = test::Json::parse(res.out);
  EXPECT_EQ(doc["file"]["path"], repaired);
  EXPECT_EQ(doc["result"]["message"], "Failed to open " + repaired);
  EXPECT_NE(res.out.find("\\u001b[2J"), std::string::npos) << res.out;
  // Standard error stays text.
  EXPECT_EQ(res.err, "KALVERO: " + shown_name(raw) + ": No such file or directory\n");
}

// On a real disk: a folder named with ESC, as users' folders may be.
TEST(ShownName, AFolderNamedWithEscape) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names hold no control characters";
#else
  test::TempDir dir;
  const std::string folder = "a\x1b]2;x\x07" "b";
  std::filesystem::create_directory(dir.path() / folder);
  const std::string path = dir.write(folder + "/dorvel.cfg", Fixture().build());
  const RunResult res = test::run_binary({"/c", path});
  EXPECT_EQ(res.out, kBanner + "Checking: " + shown_name(path) +
                         "\n\nNo problems found.\n");
  EXPECT_NE(res.out.find("a^[]2;x^Gb"), std::string::npos);
  EXPECT_EQ(res.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(res.status, 0);
#endif
}

}  // namespace
}  // namespace kalvero
