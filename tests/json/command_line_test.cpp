// /j on the command line: taken off the line before the parser reads it, it
// turns every run into one document, the runs that end early included, with
// the exit status and the closing words of the same run without /j.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

// "@" in an argument stands for the test's directory.
std::vector<std::string> expand(std::vector<std::string> args, const std::string& dir) {
  for (std::string& a : args) {
    for (std::size_t at = a.find('@'); at != std::string::npos; at = a.find('@', at + dir.size())) a.replace(at, 1, dir);
  }
  return args;
}

// The text's last line, without its line break.
std::string last_line(const std::string& text) {
  std::string s = text;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
}

struct Case {
  std::vector<std::string> args;
  const char* command;
  const char* outcome;
  bool closing_line;  // the text ends with a line the result repeats
  bool plan_follows = false;  // ... or that line is followed by the plan of a dry run
};

class JsonRun : public ::testing::Test {
 protected:
  void SetUp() override { write_files(); }
  // The files as they were before any run changed them.
  void write_files() {
    dir.write("dorvel.cfg", read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"));
    dir.write("damaged.cfg",
               Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 0)})
                   .damage(wrong_header_crc())
                   .build());
    // A copy of Options, slot 7, deleted: on the chain, its slot empty.
    dir.write("deleted.cfg",
              Fixture()
                  .record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(60, 0x11)})
                  .record({.table = 0, .slot = 7, .data = std::vector<std::uint8_t>(40, 0x41), .status = 0xFFFF,
                           .in_slot = false})
                  .build());
  }
  TempDir dir;
};

TEST_F(JsonRun, EveryModeHasTheStatusAndClosingWordsOfTheTextRun) {
  const Case cases[] = {
      {{"/?"}, "help", "ok", false},
      // A file and no mode: the help, but a wrong line.
      {{"@/dorvel.cfg"}, "help", "usage-error", false},
      {{"/l", "@/dorvel.cfg"}, "list", "ok", false},
      {{"/s", "@/dorvel.cfg"}, "dump", "ok", false},
      {{"/s", "/g", "Options", "/t", "Font", "@/dorvel.cfg"}, "show", "ok", false},
      {{"/s", "/g", "Mailbox", "/t", "Generic Column Info", "@/dorvel.cfg"}, "show", "not-found", true},
      {{"/c", "@/dorvel.cfg"}, "check", "ok", true},
      {{"/c", "@/damaged.cfg"}, "check", "problems", true},
      {{"/s", "@/missing.cfg"}, "dump", "failed", true},
      {{"/s", "/g", "Options", "/t", "Font", "@/missing.cfg"}, "show", "failed", true},
      {{"/c", "@/missing.cfg"}, "check", "failed", true},
      {{"/c", "@/"}, "check", "failed", true},
      {{"/s", "@/"}, "dump", "failed", true},
      {{"/d", "/g", "Mailbox", "/t", "Generic Column Info", "@/dorvel.cfg"}, "delete", "not-found", true},
      {{"/d", "/g", "Options", "/t", "Font", "@/missing.cfg"}, "delete", "failed", true},
      // Command-line errors.
      {{"/x"}, "error", "usage-error", true},
      {{"/jx"}, "error", "usage-error", true},
      {{"--bogus"}, "error", "usage-error", true},
      {{"/g"}, "error", "usage-error", true},
      {{"/s", "/t"}, "error", "usage-error", true},
      {{"/l", "/o"}, "error", "usage-error", true},
      {{"/s", "/l", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/c", "/d", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/d", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/d", "/g", "Options", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/s", "/g", "Rules", "/t", "Font", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/s", "/g", "Optons", "/t", "Font", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/l", "@/missing.cfg"}, "error", "usage-error", true},
      // The writing modes, each run on the files as they were.
      {{"/u", "/g", "0", "/t", "7", "@/deleted.cfg"}, "undelete", "restored", true},
      {{"/u", "/g", "Options", "/t", "Font", "@/dorvel.cfg"}, "undelete", "slot-taken", true},
      {{"/u", "/g", "Options", "/t", "Font", "@/missing.cfg"}, "undelete", "failed", true},
      {{"/u", "/g", "Options", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/r", "@/damaged.cfg"}, "repair", "repaired", true},
      {{"/r", "/y", "@/damaged.cfg"}, "repair", "repaired", true},
      {{"/r", "@/dorvel.cfg"}, "repair", "clean", true},
      {{"/r", "@/missing.cfg"}, "repair", "failed", true},
      // Dry runs: the outcome the run would have.
      {{"/n", "/d", "/g", "Options", "/t", "Font", "@/dorvel.cfg"}, "delete", "deleted", true},
      {{"/n", "/d", "/g", "Mailbox", "/t", "Generic Column Info", "@/dorvel.cfg"}, "delete", "not-found", true},
      {{"/n", "/u", "/g", "0", "/t", "7", "@/deleted.cfg"}, "undelete", "restored", true},
      {{"/n", "/u", "/g", "Options", "/t", "Font", "@/dorvel.cfg"}, "undelete", "slot-taken", true},
      {{"/r", "/n", "@/damaged.cfg"}, "repair", "repaired", true, true},
      {{"/r", "/n", "@/dorvel.cfg"}, "repair", "clean", true},
      {{"/n", "@/dorvel.cfg"}, "help", "usage-error", false},
      {{"/n", "/s", "@/dorvel.cfg"}, "error", "usage-error", true},
      // Comparisons.
      {{"/f", "@/dorvel.cfg", "@/dorvel.cfg"}, "compare", "same", true},
      {{"/f", "@/damaged.cfg", "@/dorvel.cfg"}, "compare", "different", true},
      {{"/f", "@/dorvel.cfg", "/g", "Options", "/t", "Font", "@/deleted.cfg"}, "compare", "different", true},
      // Either file that cannot be opened is a wrong line.
      {{"/f", "@/dorvel.cfg", "@/"}, "error", "usage-error", true},
      {{"/f", "@/", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/f", "@/dorvel.cfg", "@/missing.cfg"}, "error", "usage-error", true},
      {{"/f", "@/missing.cfg", "@/dorvel.cfg"}, "error", "usage-error", true},
      {{"/f"}, "error", "usage-error", true},
  };
  const std::string d = dir.path().string();
  for (const Case& c : cases) {
    const std::vector<std::string> args = expand(c.args, d);
    std::vector<std::string> json_args = args;
    json_args.insert(json_args.begin() + static_cast<std::ptrdiff_t>(json_args.size() / 2), "/j");
    const std::string what = ::testing::PrintToString(json_args);
    write_files();
    const RunResult text = run_in_process(args);
    write_files();
    const RunResult json = run_in_process(json_args);
    EXPECT_EQ(json.status, text.status) << what;
    EXPECT_EQ(json.err, text.err) << what << ": standard error stays text";
    ASSERT_EQ(json_document_problem(json.out), "") << what << ":\n" << json.out;
    const Json j = Json::parse(json.out);
    EXPECT_EQ(j["command"], c.command) << what;
    EXPECT_EQ(j["result"]["outcome"], c.outcome) << what;
    EXPECT_EQ(j["result"]["exit"], text.status) << what;
    // A dry run of a writing mode says so.
    const bool dry_run = std::find(args.begin(), args.end(), "/n") != args.end() &&
                         (std::string(c.command) == "delete" || std::string(c.command) == "undelete" ||
                          std::string(c.command) == "repair");
    EXPECT_EQ(j["result"].value("dry_run", false), dry_run) << what;
    if (c.closing_line) {
      const std::string words = c.plan_follows ? text.out.substr(0, text.out.find("\nPlan for ")) : text.out;
      EXPECT_EQ(j["result"].value("message", ""), last_line(words)) << what;
    } else {
      EXPECT_FALSE(j["result"].contains("message")) << what;
    }
    const std::string command = c.command;
    if (command == "help" || command == "error") {
      EXPECT_TRUE(j["file"].is_null()) << what;
    } else {
      EXPECT_EQ(j["file"]["path"], args.back()) << what;
      EXPECT_EQ(j["file"]["size"].is_null(), std::string(c.outcome) == "failed") << what;
    }
  }
}

// The parser never sees /j: a /j after /s leaves it the last argument, so
// the run is a full dump; /J, -j and -J are /j.
TEST_F(JsonRun, TheSwitchIsTakenOffTheLineInEverySpelling) {
  const std::string cfg = (dir.path() / "dorvel.cfg").string();
  for (const char* spelling : {"/j", "/J", "-j", "-J"}) {
    const RunResult r = run_in_process({cfg, "/s", spelling});
    ASSERT_EQ(json_document_problem(r.out), "") << spelling;
    EXPECT_EQ(Json::parse(r.out)["command"], "dump") << spelling;
    EXPECT_EQ(r.status, 0) << spelling;
  }
  // Alone it leaves an empty line, but the line was not empty: the help, as
  // the usage text without the banner, and a wrong line.
  const std::string text = run_in_process({"/?"}).out;
  const RunResult alone = run_in_process({"/j"});
  const Json doc = Json::parse(alone.out);
  EXPECT_EQ(doc["help"], text.substr(text.find("\n\n") + 2));
  EXPECT_EQ(doc["command"], "help");
  EXPECT_EQ(doc["result"], Json::parse(R"({"outcome":"usage-error","exit":2})"));
  EXPECT_EQ(alone.status, 2);
}

TEST_F(JsonRun, TheDocumentGoesToTheOutputFile) {
  const std::string cfg = (dir.path() / "dorvel.cfg").string(), out = (dir.path() / "list.json").string();
  const RunResult r = run_in_process({"/j", "/l", "/o", out, cfg});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(json_document_problem(read_text_file(out)), "");
}

// An /o file that cannot be created stops the run before it starts: the
// line on standard error and status 3, as without /j.
TEST_F(JsonRun, AnUnwritableOutputFileIsReportedAsText) {
  const std::string cfg = (dir.path() / "dorvel.cfg").string();
  const std::string out = (dir.path() / "no-such-dir" / "out.json").string();
  const RunResult json = run_in_process({"/j", "/s", "/o", out, cfg});
  const RunResult text = run_in_process({"/s", "/o", out, cfg});
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err, text.err);
  EXPECT_EQ(json.err, "ERROR: Unable to create output file: " + out + ".\nKALVERO: " + out + ": No such file or directory\n");
}

// A path is written as UTF-8 whatever its bytes.
TEST_F(JsonRun, APathOfInvalidUtf8IsRepaired) {
  const std::string path = dir.path().string() + "/caf\xE9.cfg";
  const RunResult r = run_in_process({"/j", "/s", path});
  ASSERT_EQ(json_document_problem(r.out), "");
  EXPECT_EQ(Json::parse(r.out)["file"]["path"], dir.path().string() + "/caf\xEF\xBF\xBD.cfg");
}

// A deletion's document names the record it addressed, between the file and
// the result: its table, slot and names, and its slot's offset and length,
// null when the slot names no record or the file cannot be read.
TEST_F(JsonRun, ADeletionNamesTheRecordItAddressed) {
  const std::string cfg = (dir.path() / "dorvel.cfg").string();
  const struct {
    std::vector<std::string> args;
    const char* record;
    const char* outcome;
  } cases[] = {
      {{"/d", "/g", "Mobile Mailbox", "/t", "Generic Window Position", cfg},
       R"({"table":3,"slot":9,"group":"Mobile Mailbox","type":"Generic Window Position","offset":12640,"length":18})",
       "deleted"},
      // Its slot is empty now.
      {{"/d", "/g", "Mobile Mailbox", "/t", "Generic Window Position", cfg},
       R"({"table":3,"slot":9,"group":"Mobile Mailbox","type":"Generic Window Position","offset":null,"length":null})",
       "not-found"},
      // By numbers: the names the listing gives.
      {{"/d", "/g", "0", "/t", "15", cfg},
       R"({"table":0,"slot":15,"group":"Options","type":"Save Path","offset":12532,"length":50})", "deleted"},
      {{"/d", "/g", "Options", "/t", "Font", (dir.path() / "missing.cfg").string()},
       R"({"table":0,"slot":0,"group":"Options","type":"Font","offset":null,"length":null})", "failed"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "/j");
    const RunResult r = run_in_process(args);
    ASSERT_EQ(json_document_problem(r.out), "") << r.out;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["record"], Json::parse(c.record)) << r.out;
    EXPECT_EQ(doc["result"]["outcome"], c.outcome) << r.out;
    std::vector<std::string> members;
    for (const auto& m : doc.items()) members.push_back(m.key());
    EXPECT_EQ(members, (std::vector<std::string>{"schema", "program", "command", "file", "record", "result"}));
  }
  // A run that is no deletion names none.
  EXPECT_FALSE(Json::parse(run_in_process({"/j", "/s", "/g", "Options", "/t", "Font", cfg}).out).contains("record"));
}

// Output that fails on the way: status 3, whatever got out.
TEST_F(JsonRun, AFailedWriteEndsWithStatus3) {
  const std::string cfg = (dir.path() / "dorvel.cfg").string();
  const char* argv[] = {"kalvero", "/j", "/s", cfg.c_str()};
  HostFileSystem files;
  StringSink failing, closing, err;
  failing.fail_writes();
  closing.fail_close();
  EXPECT_EQ(run_program(4, argv, files, failing, err), 3);
  EXPECT_EQ(run_program(4, argv, files, closing, err), 3);
}

}  // namespace
}  // namespace kalvero::test
