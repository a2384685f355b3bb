// Runs over several configuration files: each file as if it were alone on
// the line, the banner once, a blank line between two, the summary and the
// combined status; "--", "-" (standard input), --files-from and --null;
// the same output whatever the number of files handled at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "app/fleet.h"
#include "io/output.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::Fixture;
using test::kBanner;
using test::MemoryFileSystem;
using test::RunResult;

// A name in the memory file system's folder.
std::string mem(const std::string& name) {
  std::string dir = test::kMemoryConfigPath;
  return dir.substr(0, dir.size() - std::string("dorvel.cfg").size()) + name;
}

std::vector<std::uint8_t> font_cfg() {
  return Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 7)}).build();
}
// Two records, the second with a data CRC that does not fit: a problem.
std::vector<std::uint8_t> damaged_cfg() {
  return Fixture()
      .record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 7)})
      .record({.table = 1, .slot = 2, .data = std::vector<std::uint8_t>(30, 1), .crc = 0x12345678})
      .build();
}
std::vector<std::uint8_t> other_cfg() {
  return Fixture()
      .record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 9)})
      .record({.table = 1, .slot = 2, .data = std::vector<std::uint8_t>(30, 1)})
      .build();
}

// good.cfg, bad.cfg (a problem), other.cfg (differs from good.cfg),
// text.cfg (no configuration file); none.cfg is not there.
MemoryFileSystem mixed_files() {
  MemoryFileSystem files;
  files.files[mem("good.cfg")] = font_cfg();
  files.files[mem("bad.cfg")] = damaged_cfg();
  files.files[mem("other.cfg")] = other_cfg();
  const std::string text = "not a configuration file at all";
  files.files[mem("text.cfg")] = std::vector<std::uint8_t>(text.begin(), text.end());
  return files;
}

std::string after_banner(const std::string& out) {
  EXPECT_EQ(out.compare(0, kBanner.size(), kBanner), 0) << out;
  return out.substr(kBanner.size());
}

// What a run over `names` writes when each file is handled as if it were
// alone: the banner once, each report from its first line on, and a line
// of its own between two. A run that changes its files names each first
// (`changing`), as a run of one file does not.
std::string as_if_alone(const std::vector<std::string>& mode, const std::vector<std::string>& names,
                        MemoryFileSystem files, std::string* err = nullptr, bool changing = false) {
  std::string out = kBanner;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::vector<std::string> args = mode;
    args.push_back(names[i]);
    const RunResult alone = test::run_in_process(args, &files);
    if (i > 0) out += out.back() == '\n' ? "\n" : "\n\n";
    if (changing) out += "Changing: " + names[i] + "\n\n";
    out += after_banner(alone.out);
    if (err != nullptr) *err += alone.err;
  }
  return out;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(Fleet, EachModeHandlesEveryFileAsIfItWereAlone) {
  const std::vector<std::string> names = {mem("good.cfg"), mem("bad.cfg"), mem("none.cfg"), mem("text.cfg"),
                                          mem("good.cfg")};
  const struct {
    std::vector<std::string> mode;
    std::string summary;  // after the reports and a blank line
    int status;
  } cases[] = {
      // A listing probes its file ("File not found", status 2); a dump
      // fails to open it (status 1).
      {{"/l"}, "", 2},
      {{"/s"}, "", 1},
      {{"/s", "/g", "Options", "/t", "Font"}, "", 1},
      // The check reads any file: text.cfg has a problem.
      {{"/c"}, "\n5 file(s): 2 without problems, 2 with problems, 1 could not be read.\n", 2},
      {{"/f", mem("other.cfg")}, "\n5 file(s): 0 the same, 3 different, 2 could not be read.\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[0]);
    std::string err_alone;
    const std::string want = as_if_alone(c.mode, names, mixed_files(), &err_alone) + c.summary;
    MemoryFileSystem files = mixed_files();
    const RunResult r = test::run_in_process(with(with(c.mode, {"--jobs=3"}), names), &files);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, err_alone);
    EXPECT_EQ(r.status, c.status);
  }
}

// The blank lines and the summary as they are, for a check of two files.
TEST(Fleet, CheckOfTwoFilesWordForWord) {
  MemoryFileSystem files = mixed_files();
  const RunResult r = test::run_in_process({"/c", mem("good.cfg"), mem("none.cfg")}, &files);
  EXPECT_EQ(r.out, kBanner + "Checking: " + mem("good.cfg") + "\n\nNo problems found.\n\nChecking: " +
                       mem("none.cfg") + "\n\nFailed to open " + mem("none.cfg") +
                       "\n\n2 file(s): 1 without problems, 0 with problems, 1 could not be read.\n");
  EXPECT_EQ(r.err, "KALVERO: " + mem("none.cfg") + ": No such file or directory\n");
  EXPECT_EQ(r.status, 2);
}

// The highest status of any file; 3 (output lost) over every other.
TEST(Fleet, CombinedStatus) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"/c", mem("good.cfg"), mem("good.cfg")}, 0},
      {{"/c", mem("good.cfg"), mem("bad.cfg")}, 1},
      {{"/c", mem("bad.cfg"), mem("good.cfg"), mem("none.cfg")}, 2},
      {{"/c", mem("none.cfg"), mem("bad.cfg")}, 2},
      {{"/f", mem("good.cfg"), mem("good.cfg"), mem("other.cfg")}, 1},
      {{"/l", mem("good.cfg"), mem("text.cfg")}, 2},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files = mixed_files();
    EXPECT_EQ(test::run_in_process(c.args, &files).status, c.status) << c.args[1] << " " << c.args.back();
  }
  MemoryFileSystem files = mixed_files();
  const char* argv[] = {"kalvero", "/c", "--jobs=2", "bad", "none"};
  const std::string bad = mem("bad.cfg"), none = mem("none.cfg");
  argv[3] = bad.c_str();
  argv[4] = none.c_str();
  StringSink out, err;
  out.fail_writes();
  EXPECT_EQ(run_program(5, argv, files, out, err), 3);
  EXPECT_NE(err.text.find("KALVERO: cannot write the output: No space left on device\n"), std::string::npos);
}

TEST(Fleet, DashesEndTheOptions) {
  MemoryFileSystem files = mixed_files();
  const std::vector<std::uint8_t> cfg = font_cfg();
  for (const char* odd : {"/s", "-x", "/j", "--help", "--version", ">out", "|x", "--jobs=2"}) {
    files.files[odd] = cfg;
  }
  const RunResult r = test::run_in_process(
      {"/c", "--", "/s", "-x", "/j", "--help", "--version", ">out", "|x", "--jobs=2"}, &files);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* odd : {"/s", "-x", "/j", "--help", "--version", ">out", "|x", "--jobs=2"}) {
    EXPECT_NE(r.out.find(std::string("Checking: ") + odd + "\n\nNo problems found.\n"), std::string::npos) << odd;
  }
  EXPECT_NE(r.out.find("8 file(s): 8 without problems"), std::string::npos);
  // One name after "--" is a run of one file.
  const RunResult one = test::run_in_process({"/c", "--", "/s"}, &files);
  EXPECT_EQ(one.out, kBanner + "Checking: /s\n\nNo problems found.\n");
}

TEST(Fleet, StandardInputIsReadOnceAndNamedAsSuch) {
  MemoryFileSystem files = mixed_files();
  const std::vector<std::uint8_t> bytes = damaged_cfg();
  files.standard_input.assign(bytes.begin(), bytes.end());

  // Alone, the file on standard input reads as the same file on disk does.
  const RunResult alone = test::run_in_process({"/c", "-"}, &files);
  const RunResult on_disk = test::run_in_process({"/c", mem("bad.cfg")}, &files);
  std::string want = on_disk.out;
  want.replace(want.find(mem("bad.cfg")), mem("bad.cfg").size(), "(standard input)");
  EXPECT_EQ(alone.out, want);
  EXPECT_EQ(alone.status, 1);

  const RunResult doc = test::run_in_process({"/j", "/l", "-"}, &files);
  EXPECT_EQ(test::Json::parse(doc.out)["file"]["path"], "-");
  EXPECT_EQ(test::Json::parse(doc.out)["file"]["size"], bytes.size());

  // Twice on one line and on either side of /f, it is read once.
  files.standard_input_reads = 0;
  const RunResult twice = test::run_in_process({"/f", "-", "-", mem("bad.cfg")}, &files);
  EXPECT_EQ(files.standard_input_reads, 1);
  EXPECT_NE(twice.out.find("Comparing: (standard input)\n     with: (standard input)\n\nNo differences.\n"),
            std::string::npos)
      << twice.out;
  EXPECT_NE(twice.out.find("2 file(s): 2 the same, 0 different, 0 could not be read.\n"), std::string::npos);

  // No writing mode takes it, alone or among others.
  const RunResult deleting = test::run_in_process({"/d", "/g", "Options", "/t", "Font", "-"}, &files);
  EXPECT_EQ(deleting.out, kBanner + "ERROR: Standard input cannot be changed: -.\n");
  EXPECT_EQ(deleting.status, 2);
  const std::vector<std::uint8_t> before = files.files[mem("good.cfg")];
  const RunResult among = test::run_in_process({"/d", "/g", "Options", "/t", "Font", "-", mem("good.cfg")}, &files);
  EXPECT_EQ(among.status, 2);
  EXPECT_EQ(after_banner(among.out).substr(0, 44), "ERROR: Standard input cannot be changed: -.\n");
  EXPECT_NE(files.files[mem("good.cfg")], before);

  files.standard_input_too_big = true;
  const RunResult big = test::run_in_process({"/c", "-"}, &files);
  EXPECT_EQ(big.out, kBanner + "ERROR: Standard input holds more than 1 GiB.\n");
  EXPECT_EQ(big.status, 2);
}

TEST(Fleet, FilesFromLinesNulBytesAndStandardInput) {
  const std::string good = mem("good.cfg"), bad = mem("bad.cfg");
  const std::string want = as_if_alone({"/c"}, {good, bad, good}, mixed_files()) +
                           "\n3 file(s): 2 without problems, 1 with problems, 0 could not be read.\n";
  const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  const struct {
    const char* what;
    std::string list;
    std::vector<std::string> args;
    bool on_input;
  } cases[] = {
      {"lines", "\n" + bad + "\n\n" + good + "\n", {"/c", good, "--files-from=" + mem("list.txt")}, false},
      {"lines ended by CR LF, the last unended", bad + "\r\n" + good, {"/c", good, "--files-from=" + mem("list.txt")},
       false},
      {"NUL bytes", bad + '\0' + good + '\0', {"/c", "--null", good, "--files-from=" + mem("list.txt")}, false},
      {"standard input", bad + "\n" + good + "\n", {"/c", good, "--files-from=-"}, true},
      {"NUL bytes on standard input", bad + '\0' + good, {"--files-from=-", "--null", "/c", good}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files = mixed_files();
    if (c.on_input) {
      files.standard_input = c.list;
    } else {
      files.files[mem("list.txt")] = bytes(c.list);
    }
    const RunResult r = test::run_in_process(c.args, &files);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.status, 1);
  }

  // A list with one name is still a run over many files: its summary says so.
  MemoryFileSystem files = mixed_files();
  files.files[mem("list.txt")] = bytes(good + "\n");
  const RunResult one = test::run_in_process({"/c", "--files-from=" + mem("list.txt")}, &files);
  EXPECT_EQ(one.out, test::run_in_process({"/c", good}, &files).out +
                         "\n1 file(s): 1 without problems, 0 with problems, 0 could not be read.\n");

  // Standard input cannot be both the list and a file.
  files.standard_input = good + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/c", "--files-from=-", "-"}, std::vector<std::string>{"/f", "-", "--files-from=-"}}) {
    const RunResult both = test::run_in_process(args, &files);
    EXPECT_EQ(both.out, kBanner + "ERROR: Incompatible command line arguments: --files-from=- and -.\n");
    EXPECT_EQ(both.status, 2);
  }
  files.standard_input = good + "\n-\n";
  EXPECT_EQ(test::run_in_process({"/c", "--files-from=-"}, &files).status, 2);
}

// The /o checks cover every name, from the line and from the list, the list
// itself and each file's journal; nothing is created when one fails.
TEST(Fleet, OutputFileIsNoneOfTheNames) {
  const std::string list = mem("list.txt");
  const struct {
    std::string output;
    const char* first_words;
  } cases[] = {
      {mem("bad.cfg"), "ERROR: Output file is the configuration file: "},
      {list, "ERROR: Output file is the list of file names: "},
      {mem("bad.cfg-journal"), "ERROR: Output file is the configuration file's journal: "},
      {mem("good.cfg-journal"), "ERROR: Output file is the configuration file's journal: "},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files = mixed_files();
    const std::string names = mem("bad.cfg") + "\n";
    files.files[list] = std::vector<std::uint8_t>(names.begin(), names.end());
    const RunResult r = test::run_in_process({"/c", mem("good.cfg"), "--files-from=" + list, "/o", c.output}, &files);
    EXPECT_EQ(r.status, 3) << c.output;
    EXPECT_EQ(r.err.rfind(c.first_words, 0), 0u) << r.err;
    EXPECT_TRUE(files.outputs.empty());
  }
}

TEST(Fleet, JsonLinesOneDocumentPerFileThenTheSummary) {
  const std::vector<std::string> names = {mem("good.cfg"), mem("bad.cfg"), mem("none.cfg")};
  for (const bool compare : {false, true}) {
    SCOPED_TRACE(compare ? "/f" : "/c");
    const std::vector<std::string> mode =
        compare ? std::vector<std::string>{"/j", "/f", mem("good.cfg")} : std::vector<std::string>{"/j", "/c"};
    MemoryFileSystem files = mixed_files();
    const RunResult r = test::run_in_process(with(mode, names), &files);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.out.size();) {
      const std::size_t end = r.out.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(r.out.substr(at, end - at + 1));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(lines[i], test::run_in_process(with(mode, {names[i]}), &files).out) << names[i];
    }
    const test::Json summary = test::Json::parse(lines.back());
    EXPECT_EQ(summary["command"], "summary");
    EXPECT_TRUE(summary["file"].is_null());
    EXPECT_EQ(summary["files"], 3);
    EXPECT_EQ(summary[compare ? "same" : "without_problems"], 1);
    EXPECT_EQ(summary[compare ? "different" : "with_problems"], 1);
    EXPECT_EQ(summary["unreadable"], 1);
    EXPECT_EQ(summary["result"]["exit"], 2);
    EXPECT_EQ(summary["result"]["message"], compare ? "3 file(s): 1 the same, 1 different, 1 could not be read."
                                                    : "3 file(s): 1 without problems, 1 with problems, 1 could not be read.");
    EXPECT_EQ(r.status, 2);
  }
}

// Each summary counts what its mode can know: a file that cannot be opened
// or read is one that could not be read in every mode; a listing and a dump
// count the files read, a deletion and a restore those changed and refused,
// with the first members kept beside them.
TEST(Fleet, SummaryDocumentsCountWhatTheModeCanKnow) {
  const struct {
    std::vector<std::string> mode;
    std::vector<std::string> names;
    std::vector<std::pair<const char*, int>> counts;
    const char* message;
  } cases[] = {
      {{"/j", "/s"}, {"good.cfg", "none.cfg"},
       {{"read", 1}, {"without_problems", 1}, {"with_problems", 0}, {"unreadable", 1}},
       "2 file(s): 1 read, 1 could not be read."},
      {{"/j", "/s", "/g", "Options", "/t", "Save Path"}, {"good.cfg", "text.cfg", "none.cfg"},
       {{"read", 1}, {"without_problems", 1}, {"with_problems", 0}, {"unreadable", 2}},
       "3 file(s): 1 read, 2 could not be read."},
      {{"/j", "/l"}, {"good.cfg", "bad.cfg", "none.cfg"},
       {{"read", 2}, {"without_problems", 2}, {"with_problems", 0}, {"unreadable", 1}},
       "3 file(s): 2 read, 1 could not be read."},
      {{"/j", "/d", "/g", "1", "/t", "2"}, {"bad.cfg", "good.cfg", "none.cfg"},
       {{"changed", 1}, {"refused", 1}, {"without_problems", 1}, {"with_problems", 1}, {"unreadable", 1}},
       "3 file(s): 1 changed, 1 refused, 1 could not be read."},
      {{"/j", "/u", "/g", "1", "/t", "2"}, {"good.cfg", "none.cfg"},
       {{"changed", 0}, {"refused", 1}, {"without_problems", 0}, {"with_problems", 1}, {"unreadable", 1}},
       "2 file(s): 0 changed, 1 refused, 1 could not be read."},
      {{"/j", "/c"}, {"good.cfg", "none.cfg"},
       {{"without_problems", 1}, {"with_problems", 0}, {"unreadable", 1}},
       "2 file(s): 1 without problems, 0 with problems, 1 could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[1] + " " + c.names.back());
    MemoryFileSystem files = mixed_files();
    std::vector<std::string> args = c.mode;
    for (const std::string& name : c.names) args.push_back(mem(name));
    const RunResult r = test::run_in_process(args, &files);
    const test::Json summary = test::Json::parse(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1));
    EXPECT_EQ(summary["command"], "summary");
    EXPECT_EQ(summary["files"], c.names.size());
    for (const auto& [member, count] : c.counts) EXPECT_EQ(summary[member], count) << member;
    EXPECT_EQ(summary["result"]["message"], c.message);
    EXPECT_FALSE(summary.contains("interrupted"));
    // The text of these modes has no summary line.
    if (c.mode[1] != "/c") {
      MemoryFileSystem again = mixed_files();
      std::vector<std::string> text(args.begin() + 1, args.end());
      EXPECT_EQ(test::run_in_process(text, &again).out.find("file(s):"), std::string::npos);
    }
  }
}

// A deletion over several files leaves each as a deletion of that file
// alone does, and handles them in order, one at a time.
// The writing modes handle their files one at a time, whatever --jobs
// says: each file ends as that mode alone leaves it.
TEST(Fleet, WritingOverSeveralFilesIsEachFilesOwnWrite) {
  // Table 1, slot 2: a record of bad.cfg (its data CRC fails) and
  // other.cfg, none of good.cfg.
  const struct {
    std::vector<std::string> mode;
    std::string summary;  // after the reports and a blank line
    int status;
    bool bad_changed;
    bool changing;  // each file's lines begin with "Changing:"
  } cases[] = {
      {{"/d", "/g", "1", "/t", "2"}, "", 1, true, true},
      {{"/n", "/d", "/g", "1", "/t", "2"}, "", 1, false, false},
      {{"/u", "/g", "1", "/t", "2"}, "", 1, false, true},
      {{"/r", "/y"}, "\n4 file(s): 3 without problems, 0 with problems, 1 could not be read.\n", 2, true, false},
      {{"/r", "/y", "/n"}, "\n4 file(s): 3 without problems, 0 with problems, 1 could not be read.\n", 2, false,
       false},
  };
  const std::vector<std::string> names = {mem("bad.cfg"), mem("good.cfg"), mem("other.cfg"), mem("none.cfg")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[0] + c.mode[1]);
    MemoryFileSystem together = mixed_files();
    MemoryFileSystem alone = mixed_files();
    std::string err_alone;
    const std::string want = as_if_alone(c.mode, names, mixed_files(), &err_alone, c.changing) + c.summary;
    for (const std::string& name : names) test::run_in_process(with(c.mode, {name}), &alone);
    const RunResult r = test::run_in_process(with(with(c.mode, {"--jobs=8"}), names), &together);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.status, c.status);
    for (const std::string& name : names) {
      EXPECT_EQ(together.files[name], alone.files[name]) << name;
    }
    EXPECT_EQ(together.files[mem("bad.cfg")] != mixed_files().files[mem("bad.cfg")], c.bad_changed);
  }
}

// Each file a deletion changes, or fails to, is named before its lines, the
// name shown as every name is; one file alone is not, nor is a document.
TEST(Fleet, DeletionNamesEachFileItChanges) {
  MemoryFileSystem files = mixed_files();
  const std::string odd = mem("odd\x01.cfg");
  files.files[odd] = other_cfg();
  const RunResult r =
      test::run_in_process({"/d", "/g", "1", "/t", "2", mem("bad.cfg"), mem("none.cfg"), odd}, &files);
  const std::string deleted = "Record ID 4098, group \"Mailbox\", type \"Generic Column Info\" deleted.\n";
  EXPECT_EQ(r.out, kBanner + "Changing: " + mem("bad.cfg") + "\n\n" + deleted + "\nChanging: " + mem("none.cfg") +
                       "\n\nFailed to open " + mem("none.cfg") + "\n\nChanging: " + mem("odd^A.cfg") + "\n\n" +
                       deleted);
  EXPECT_EQ(r.status, 1);

  MemoryFileSystem one = mixed_files();
  const RunResult alone = test::run_in_process({"/d", "/g", "1", "/t", "2", mem("bad.cfg")}, &one);
  EXPECT_EQ(alone.out, kBanner + deleted);
  MemoryFileSystem documents = mixed_files();
  const RunResult json =
      test::run_in_process({"/j", "/d", "/g", "1", "/t", "2", mem("bad.cfg"), mem("none.cfg")}, &documents);
  EXPECT_EQ(json.out.find("Changing"), std::string::npos) << json.out;
}

// A run that changes files flushes each file's lines once its change stands
// or is refused: what has reached the sink at each flush.
TEST(Fleet, WritingRunsFlushEachFilesLines) {
  class Flushes final : public OutputSink {
   public:
    bool write(const char* data, std::size_t size) override {
      text.append(data, size);
      return true;
    }
    bool flush() override {
      at_flush.push_back(text);
      return true;
    }
    bool close() override { return true; }
    std::string text;
    std::vector<std::string> at_flush;
  };
  const std::vector<std::string> names = {mem("bad.cfg"), mem("good.cfg"), mem("other.cfg")};
  std::vector<const char*> argv = {"kalvero", "/d", "/g", "1", "/t", "2"};
  for (const std::string& name : names) argv.push_back(name.c_str());
  MemoryFileSystem files = mixed_files();
  Flushes out;
  StringSink err;
  EXPECT_EQ(run_program(static_cast<int>(argv.size()), argv.data(), files, out, err), 1);
  // After each file's lines, before the next file's name.
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::size_t next = i + 1 < names.size() ? out.text.find("Changing: " + names[i + 1]) : out.text.size();
    ASSERT_NE(next, std::string::npos);
    const std::string through = out.text.substr(0, i + 1 < names.size() ? next - 1 : next);
    bool flushed = false;
    for (const std::string& f : out.at_flush) flushed = flushed || f == through;
    EXPECT_TRUE(flushed) << through;
  }
}

// Standard error that is a terminal.
class TerminalSink final : public OutputSink {
 public:
  TerminalSink() = default;
  // Writes to `shared`: two streams on one terminal.
  explicit TerminalSink(std::string& shared) : target_(&shared) {}
  bool write(const char* data, std::size_t size) override {
    target_->append(data, size);
    return true;
  }
  bool flush() override { return true; }
  bool close() override { return true; }
  bool is_terminal() const override { return terminal; }
  std::string text;
  bool terminal = true;

 private:
  std::string* target_ = &text;
};

TEST(Fleet, ProgressLineOnlyOnATerminalAndClearedAtTheEnd) {
  const std::string good = mem("good.cfg"), bad = mem("bad.cfg");
  const char* argv[] = {"kalvero", "/c", good.c_str(), bad.c_str()};
  for (const bool terminal : {true, false}) {
    MemoryFileSystem files = mixed_files();
    StringSink out;
    TerminalSink err;
    err.terminal = terminal;
    EXPECT_EQ(run_program(4, argv, files, out, err), 1);
    if (!terminal) {
      EXPECT_EQ(err.text, "");
      continue;
    }
    // Drawn at least once, each time from the start of the line, and
    // taken away at the end.
    EXPECT_EQ(err.text.rfind("\r", 0), 0u) << err.text;
    EXPECT_NE(err.text.find(" of 2 files, "), std::string::npos) << err.text;
    const std::size_t last = err.text.rfind('\r', err.text.size() - 2);
    EXPECT_EQ(err.text.back(), '\r');
    EXPECT_EQ(err.text.find_first_not_of(' ', last + 1), err.text.size() - 1);
    // Nothing of it reaches the report.
    EXPECT_EQ(out.text.find('\r'), std::string::npos);
  }
}

// With the report on the terminal the progress line is drawn on, the
// banner comes first and no report line ever follows the line on the line
// it is drawn on: it is taken away first.
TEST(Fleet, ProgressLineIsTakenAwayBeforeReportLinesOnTheSameTerminal) {
  std::string screen;
  const std::string good = mem("good.cfg"), bad = mem("bad.cfg");
  const char* argv[] = {"kalvero", "/c", "--jobs=1", good.c_str(), bad.c_str(), good.c_str()};
  MemoryFileSystem files = mixed_files();
  TerminalSink out(screen), err(screen);
  EXPECT_EQ(run_program(6, argv, files, out, err), 1);
  EXPECT_EQ(screen.rfind(kBanner, 0), 0u) << screen;
  std::size_t drawn = 0;
  for (std::size_t at = screen.find(" of 3 files, "); at != std::string::npos; at = screen.find(" of 3 files, ", at + 1)) {
    ++drawn;
    const std::size_t end = screen.find_first_of("\r\n", at);
    ASSERT_NE(end, std::string::npos) << screen;
    EXPECT_EQ(screen[end], '\r') << screen;
  }
  EXPECT_GE(drawn, 1u);
  // What is left once the terminal has handled the returns: the report as
  // it would be without the line.
  std::string shown, line;
  for (const char ch : screen) {
    if (ch == '\r') {
      line.clear();
    } else if (ch == '\n') {
      const std::size_t last = line.find_last_not_of(' ');
      shown += (last == std::string::npos ? std::string() : line.substr(0, last + 1)) + "\n";
      line.clear();
    } else {
      line += ch;
    }
  }
  MemoryFileSystem again = mixed_files();
  StringSink plain_out, plain_err;
  run_program(6, argv, again, plain_out, plain_err);
  EXPECT_EQ(shown, plain_out.text);
}

// The program on real files, with real threads: the same bytes on both
// streams and the same status for 1, 2 and 8 jobs, over a mixed set.
TEST(Fleet, SameOutputForOneTwoAndEightJobs) {
  test::TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".cfg";
    if (i % 7 == 3) {
      names.push_back((dir.path() / ("missing" + std::to_string(i) + ".cfg")).string());
      continue;
    }
    names.push_back(dir.write(name, i % 5 == 1 ? damaged_cfg() : i % 2 ? other_cfg() : font_cfg()));
  }
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"/c"}, std::vector<std::string>{"/j", "/s"}, std::vector<std::string>{"/l"}}) {
    SCOPED_TRACE(mode.back());
    const RunResult one = test::run_binary(with(with(mode, {"--jobs=1"}), names));
    EXPECT_GT(one.out.size(), 40u * 60u);
    EXPECT_EQ(one.err.empty(), mode.back() == "/l");
    for (const char* jobs : {"--jobs=2", "--jobs=8"}) {
      const RunResult many = test::run_binary(with(with(mode, {jobs}), names));
      EXPECT_TRUE(many.out == one.out) << jobs;
      EXPECT_EQ(many.err, one.err) << jobs;
      EXPECT_EQ(many.status, one.status) << jobs;
    }
  }
}

// The ordered writer itself: reports of any size, done in any order, come
// out whole and in order whatever the number of jobs; one that outgrows
// what may be held waits for its turn and then writes as it goes.
TEST(Fleet, OutputInTheOrderOfTheFilesWhateverTheJobs) {
  constexpr std::size_t kFiles = 24;
  const auto report = [](std::size_t i) {
    // Every fifth file writes more than a file may hold.
    const std::size_t size = i % 5 == 0 ? kGatheredLimit + 3 * 4096 + i : 100 + i * 37;
    std::string text;
    for (std::size_t n = 0; text.size() < size; ++n) text += "file " + std::to_string(i) + " line " + std::to_string(n) + "\n";
    return text;
  };
  const FileRun run = [&](std::size_t i, OutputSink& out, OutputSink& err) {
    // Later files end first.
    std::this_thread::sleep_for(std::chrono::microseconds((kFiles - i) * 200));
    const std::string text = report(i);
    for (std::size_t at = 0; at < text.size(); at += 4096) out.write(text.data() + at, std::min<std::size_t>(4096, text.size() - at));
    const std::string says = "err " + std::to_string(i) + "\n";
    err.write(says.data(), says.size());
    return static_cast<int>(i % 3);
  };
  std::string want_out, want_err;
  for (std::size_t i = 0; i < kFiles; ++i) {
    if (i > 0) want_out += "--\n";
    want_out += report(i);
    want_err += "err " + std::to_string(i) + "\n";
  }
  for (const unsigned jobs : {1u, 2u, 8u}) {
    SCOPED_TRACE(jobs);
    StringSink out_sink, err_sink;
    Output out(&out_sink);
    const std::vector<int> statuses = run_files({kFiles, jobs, "--\n", false}, run, out, err_sink);
    out.close();
    EXPECT_TRUE(out_sink.text == want_out) << out_sink.text.size() << " bytes, " << want_out.size() << " wanted";
    EXPECT_EQ(err_sink.text, want_err);
    ASSERT_EQ(statuses.size(), kFiles);
    for (std::size_t i = 0; i < kFiles; ++i) EXPECT_EQ(statuses[i], static_cast<int>(i % 3));
  }
}

}  // namespace
}  // namespace kalvero
