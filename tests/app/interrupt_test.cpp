// A signal to end a run that changes files, sent just before each step of
// the run (each operation on the files, under the fault-injecting file
// system): no file is left half-changed and no journal behind, the lines
// of every file whose change stood or was refused are out in order, and
// standard error and the status say how far the run came.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "io/signal_guard.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::FaultyFileSystem;
using test::Fixture;
using test::RunResult;

constexpr const char* kDeleted = "Record ID 0, group \"Options\", type \"Font\" deleted.\n";

// Three files that hold Options/Font and one that does not: its deletion
// is refused.
struct Files {
  test::TempDir dir;
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> before, after;

  Files() {
    const std::vector<std::uint8_t> font =
        Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(40, 3)}).build();
    const std::vector<std::uint8_t> none =
        Fixture().record({.table = 1, .slot = 2, .data = std::vector<std::uint8_t>(20, 5)}).build();
    for (int i = 0; i < 4; ++i) {
      names.push_back(dir.write("f" + std::to_string(i) + ".cfg", i == 2 ? none : font));
      before.push_back(i == 2 ? none : font);
    }
  }
  std::vector<std::string> args(std::vector<std::string> mode) const {
    mode.insert(mode.end(), {"/d", "/g", "Options", "/t", "Font"});
    mode.insert(mode.end(), names.begin(), names.end());
    return mode;
  }
};

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Interrupt, ASignalAtEachStepLeavesEveryFileWholeAndSaysHowFarTheRunCame) {
  // The run left alone: the files as a deletion leaves them, and the number
  // of its operations.
  std::vector<std::vector<std::uint8_t>> done;
  std::size_t steps = 0;
  {
    Files f;
    FaultyFileSystem fs;
    const RunResult r = test::run_in_process(f.args({}), &fs);
    ASSERT_EQ(r.status, 1) << r.out;
    for (const std::string& name : f.names) done.push_back(test::read_file(name));
    steps = fs.total();
  }
  ASSERT_GT(steps, 20u);
  // SIGINT, SIGTERM and SIGHUP by number, as Windows names only the first two.
  const int signals[] = {2, 15, 1};
  for (std::size_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE("a signal before step " + std::to_string(n));
    Files f;
    FaultyFileSystem fs;
    const int number = signals[n % 3];
    fs.before_nth(n, [number] { note_end_signal(number); });
    const RunResult r = test::run_in_process(f.args({}), &fs);
    EXPECT_EQ(r.status, 128 + number);
    // Each file untouched or deleted, those deleted first in order, and no
    // journal anywhere.
    std::size_t changed = 0;
    bool untouched_seen = false;
    std::string want = test::kBanner;
    for (std::size_t i = 0; i < f.names.size(); ++i) {
      const std::vector<std::uint8_t> now = test::read_file(f.names[i]);
      EXPECT_FALSE(std::filesystem::exists(f.names[i] + "-journal")) << f.names[i];
      const bool is_done = now == done[i] && now != f.before[i];
      EXPECT_TRUE(now == f.before[i] || is_done) << f.names[i];
      if (is_done) {
        EXPECT_FALSE(untouched_seen) << f.names[i];
        ++changed;
      }
      untouched_seen = untouched_seen || (now == f.before[i] && i != 2);
    }
    // The lines of every file whose change stood or was refused, in order:
    // each begins with its name.
    const std::size_t named = count_of(r.out, "Changing: ");
    EXPECT_EQ(count_of(r.out, kDeleted), changed);
    EXPECT_GE(named, changed);
    EXPECT_LE(named, changed + 1);
    for (std::size_t i = 0; i < named; ++i) {
      if (i > 0) want += "\n";
      want += "Changing: " + f.names[i] + "\n\n";
      want += i == 2 ? "Unable to delete record ID 0, group \"Options\", type \"Font\" : record not found.\n"
                     : kDeleted;
    }
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "KALVERO: interrupted; " + std::to_string(changed) +
                         " file(s) changed, the rest untouched.\n");
  }
}

// With /j the documents written are followed by a summary that says the run
// was cut short; a run of one file ends the same way.
TEST(Interrupt, TheSummaryDocumentAndARunOfOneFile) {
  Files f;
  FaultyFileSystem fs;
  // The first operation on the second file's journal: the first file
  // stands, the second is untouched.
  std::size_t first_journal = 0;
  {
    Files probe;
    FaultyFileSystem count;
    test::run_in_process(probe.args({"/j"}), &count);
    std::size_t creates = 0;
    for (std::size_t i = 0; i < count.events().size(); ++i) {
      if (count.events()[i].op == test::FileOp::Create && ++creates == 2) first_journal = i + 1;
    }
  }
  ASSERT_GT(first_journal, 0u);
  fs.before_nth(first_journal, [] { note_end_signal(SIGINT); });
  const RunResult r = test::run_in_process(f.args({"/j"}), &fs);
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(test::read_file(f.names[1]), f.before[1]);
  EXPECT_NE(test::read_file(f.names[0]), f.before[0]);
  const std::size_t last = r.out.rfind('\n', r.out.size() - 2);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(count_of(r.out, "\n"), 2u) << r.out;
  const test::Json summary = test::Json::parse(r.out.substr(last + 1));
  EXPECT_EQ(summary["command"], "summary");
  EXPECT_EQ(summary["interrupted"], true);
  EXPECT_EQ(summary["files"], 1);
  EXPECT_EQ(summary["changed"], 1);
  EXPECT_EQ(summary["result"]["outcome"], "interrupted");
  EXPECT_EQ(summary["result"]["exit"], 130);
  EXPECT_EQ(summary["result"]["message"], "KALVERO: interrupted; 1 file(s) changed, the rest untouched.");
  EXPECT_EQ(r.err, "KALVERO: interrupted; 1 file(s) changed, the rest untouched.\n");

  Files one;
  FaultyFileSystem alone;
  alone.before_nth(1, [] { note_end_signal(SIGTERM); });
  const RunResult single = test::run_in_process({"/d", "/g", "Options", "/t", "Font", one.names[0]}, &alone);
  EXPECT_EQ(single.status, 143);
  EXPECT_EQ(single.out, test::kBanner);
  EXPECT_EQ(single.err, "KALVERO: interrupted; 0 file(s) changed, the rest untouched.\n");
  EXPECT_EQ(test::read_file(one.names[0]), one.before[0]);
  EXPECT_FALSE(std::filesystem::exists(one.names[0] + "-journal"));
}

}  // namespace
}  // namespace kalvero
