// The dry run, /n with /d or /u: its plan names exactly the bytes the real
// run then changes, it leaves the file byte for byte as it was, writes no journal and
// takes only the shared lock, and it ends as the deletion would (and with
// /r, as the repair would).
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/legacy_journal.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::FaultyFileSystem;
using test::FileEvent;
using test::FileOp;
using test::Fixture;
using test::Json;
using test::run_in_process;
using test::RunResult;

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 5 * i);
  return v;
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Records in two tables and a mobile slot, one deleted already on the chain
// (the header's first deleted record is set, and stays).
std::vector<std::uint8_t> small_file() {
  return Fixture()
      .record({.table = 0, .slot = 0, .data = bytes_of(60, 0x11)})  // Options, Font
      .record({.table = 1, .slot = 1, .data = bytes_of(30, 0x21)})  // Mailbox, Generic Window Position
      .record({.table = 3, .slot = 8, .data = bytes_of(12, 0x31)})  // Mobile Mailbox, Generic Pane Info
      .record({.table = 0, .slot = 7, .data = bytes_of(40, 0x41), .status = 0xFFFF, .in_slot = false})
      .build();
}
std::vector<std::uint8_t> example_file() { return test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"); }

// The line of a run of `mode` on `path`: /d and /u name a record by group
// and type; /r (group nullptr) names none.
std::vector<std::string> deletion(const std::vector<std::string>& before, const char* group, const char* type,
                                  const std::string& path, const char* mode = "/d") {
  std::vector<std::string> args = before;
  args.emplace_back(mode);
  if (group != nullptr) {
    for (const char* a : {"/g", group, "/t", type}) args.emplace_back(a);
  }
  args.push_back(path);
  return args;
}

class DryRunTest : public ::testing::Test {
 public:
  void put(const std::vector<std::uint8_t>& bytes) {
    original = bytes;
    path = dir.write("dorvel.cfg", bytes);
  }
  std::vector<std::uint8_t> file() const { return test::read_file(path); }
  bool journal_left() const { return std::filesystem::exists(path + "-journal"); }

  test::TempDir dir;
  std::string path;
  std::vector<std::uint8_t> original;
};

// Nothing of the run wrote, created, removed or cut a file, and every lock
// it took was a shared one.
void expect_only_read(const std::vector<FileEvent>& events) {
  for (const FileEvent& e : events) {
    EXPECT_NE(e.op, FileOp::Write) << e.describe();
    EXPECT_NE(e.op, FileOp::Create) << e.describe();
    EXPECT_NE(e.op, FileOp::Remove) << e.describe();
    EXPECT_NE(e.op, FileOp::Truncate) << e.describe();
    if (e.op == FileOp::Lock) {
      EXPECT_EQ(e.lock, LockKind::Shared) << e.describe();
    }
  }
}

struct Target {
  const char* name;
  std::vector<std::uint8_t> (*file)();
  const char* group;
  const char* type;
  const char* mode = "/d";
  const char* outcome = "deleted";
};

class DryRunPlan : public DryRunTest, public ::testing::WithParamInterface<Target> {};

TEST_P(DryRunPlan, NamesExactlyTheBytesTheDeletionThenChanges) {
  const Target& t = GetParam();
  put(t.file());

  FaultyFileSystem fs;
  const RunResult dry = run_in_process(deletion({"/j", "/n"}, t.group, t.type, path, t.mode), &fs);
  ASSERT_EQ(dry.status, 0) << dry.out << dry.err;
  EXPECT_EQ(dry.err, "");
  expect_only_read(fs.events());
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(journal_left());
  ASSERT_EQ(test::json_document_problem(dry.out), "") << dry.out;
  const Json doc = Json::parse(dry.out);
  EXPECT_EQ(doc["result"]["outcome"], t.outcome);
  EXPECT_EQ(doc["result"]["dry_run"], true);
  const Json& plan = doc["plan"];
  EXPECT_EQ(plan["size_before"], original.size());
  EXPECT_EQ(plan["size_after"], original.size());

  // The text run shows the same changes, in the same order.
  const RunResult text = run_in_process(deletion({"/n"}, t.group, t.type, path, t.mode));
  EXPECT_EQ(text.status, 0);
  std::size_t at = text.out.find("change(s)");
  for (const Json& c : plan["changes"]) {
    char line[64];
    std::snprintf(line, sizeof line, "\n  %-8lu %-5lu %s", c["offset"].get<unsigned long>(),
                  c["length"].get<unsigned long>(), c["what"].get<std::string>().c_str());
    at = text.out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in\n" << text.out;
  }
  EXPECT_EQ(file(), original);

  const RunResult real = run_in_process(deletion({}, t.group, t.type, path, t.mode));
  ASSERT_EQ(real.status, 0) << real.out;
  const std::vector<std::uint8_t> after = file();
  ASSERT_EQ(after.size(), original.size());
  std::vector<bool> named(original.size(), false);
  for (const Json& c : plan["changes"]) {
    const std::size_t offset = c["offset"], length = c["length"];
    const std::vector<std::uint8_t> old_bytes = from_hex(c["old"]), new_bytes = from_hex(c["new"]);
    ASSERT_EQ(old_bytes.size(), length);
    ASSERT_EQ(new_bytes.size(), length);
    ASSERT_LE(offset + length, original.size());
    for (std::size_t i = 0; i < length; ++i) {
      EXPECT_EQ(original[offset + i], old_bytes[i]) << "old byte at " << offset + i;
      EXPECT_EQ(after[offset + i], new_bytes[i]) << "new byte at " << offset + i;
      EXPECT_FALSE(named[offset + i]) << "named twice: " << offset + i;
      named[offset + i] = true;
    }
  }
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (!named[i]) {
      EXPECT_EQ(original[i], after[i]) << "changed outside the plan at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    App, DryRunPlan,
    ::testing::Values(Target{"OptionsFont", small_file, "Options", "Font"},
                      Target{"MailboxWindowPosition", small_file, "Mailbox", "Generic Window Position"},
                      Target{"MobileMailboxPaneInfo", small_file, "Mobile Mailbox", "Generic Pane Info"},
                      Target{"ExampleContentColumnInfo", example_file, "Mailbox", "Content Column Info"},
                      Target{"ExampleSavePath", example_file, "Options", "Save Path"},
                      Target{"RestoreOptions7", small_file, "0", "7", "/u", "restored"}),
    [](const ::testing::TestParamInfo<Target>& i) { return std::string(i.param.name); });

// A dry run that the deletion would end with a failure ends with its line
// and status, shows no plan, and writes nothing either. So does a dry run
// of the repair on a file it cannot open read-write, damaged or not.
struct Failing {
  const char* name;
  std::vector<std::uint8_t> (*file)();
  const char* group;
  const char* type;
  bool read_only;  // the file cannot be opened read-write
  const char* outcome;
  const char* mode = "/d";
  int status = 1;
};

class DryRunFailing : public DryRunTest, public ::testing::WithParamInterface<Failing> {};

std::string last_line(const std::string& text) {
  const std::size_t end = text.size() > 0 ? text.size() - 1 : 0;
  const std::size_t from = text.rfind('\n', end > 0 ? end - 1 : 0);
  return from == std::string::npos ? text : text.substr(from + 1);
}

TEST_P(DryRunFailing, EndsAsTheDeletionWouldAndWritesNothing) {
  const Failing& c = GetParam();
  put(c.file());
  const auto run = [&](const std::vector<std::string>& before) {
    FaultyFileSystem fs;
    if (c.read_only) fs.fail_open(OpenMode::ReadWrite);
    const RunResult r = run_in_process(deletion(before, c.group, c.type, path, c.mode), &fs);
    if (before.size() > 0 && before.back() == "/n") expect_only_read(fs.events());
    return r;
  };
  const RunResult dry = run({"/n"});
  EXPECT_EQ(file(), original);
  const RunResult real = run({});
  EXPECT_EQ(file(), original);
  EXPECT_EQ(dry.status, real.status);
  EXPECT_EQ(dry.status, c.status);
  EXPECT_EQ(last_line(dry.out), last_line(real.out));
  EXPECT_EQ(dry.err, real.err);
  EXPECT_EQ(dry.out.find("Plan for"), std::string::npos) << dry.out;

  const RunResult doc_run = run({"/j", "/n"});
  ASSERT_EQ(test::json_document_problem(doc_run.out), "") << doc_run.out;
  const Json doc = Json::parse(doc_run.out);
  EXPECT_EQ(doc["result"]["outcome"], c.outcome);
  EXPECT_EQ(doc["result"]["dry_run"], true);
  EXPECT_FALSE(doc.contains("plan"));
  EXPECT_FALSE(journal_left());
}

// Twenty zero bytes carry the ID of Options, Font: its slot pointed into the
// file header names a header with the right ID, off the chain.
std::vector<std::uint8_t> slot_into_the_header() {
  return Fixture()
      .record({.table = 0, .slot = 0, .data = bytes_of(60, 0x11)})
      .edit_table(0, [](GroupTable& t) { t.slots[0].offset = 48; })
      .build();
}

// A file the repair would mend: its header's CRC fails.
std::vector<std::uint8_t> header_crc_fails() {
  std::vector<std::uint8_t> bytes = small_file();
  test::wrong_header_crc()(bytes);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    App, DryRunFailing,
    ::testing::Values(Failing{"EmptySlot", small_file, "Options", "Quick Icon", false, "not-found"},
                      Failing{"SlotNamesNoRecord", slot_into_the_header, "Options", "Font", false,
                              "slot-names-no-record"},
                      Failing{"NotWritable", small_file, "Options", "Font", true, "failed"},
                      Failing{"RestoreNotWritable", small_file, "0", "7", true, "failed", "/u"},
                      Failing{"RestoreSlotTaken", small_file, "Options", "Font", false, "slot-taken", "/u"},
                      Failing{"RestoreNoDeletedCopy", small_file, "Options", "Quick Icon", false, "no-deleted-copy",
                              "/u"},
                      Failing{"RepairNotWritable", header_crc_fails, nullptr, nullptr, true, "failed", "/r", 2},
                      Failing{"RepairCleanNotWritable", small_file, nullptr, nullptr, true, "failed", "/r", 2}),
    [](const ::testing::TestParamInfo<Failing>& i) { return std::string(i.param.name); });

// Where the run it stands for could not make its journal, the dry run ends
// as that run does: the same status, the same last line and the same words
// on standard error; it writes nothing either. The folder cannot be written
// (tests run as root, so the file system refuses it), or a journal that
// does not fit the file lies beside it.
struct NoJournal {
  const char* name;
  std::vector<std::uint8_t> (*file)();
  const char* group;
  const char* type;
  const char* mode;
  int status;
  const char* outcome;
  bool mismatch = false;  // a journal beside the file that does not fit it, else a folder refused
};

class DryRunNoJournal : public DryRunTest, public ::testing::WithParamInterface<NoJournal> {};

TEST_P(DryRunNoJournal, EndsAsTheRunThatCannotMakeIt) {
  const NoJournal& c = GetParam();
  put(c.file());
  std::vector<std::uint8_t> journal;
  if (c.mismatch) {
    journal = test::appended_table(small_file(), 5).journal;
    dir.write("dorvel.cfg-journal", journal);
  }
  const auto run = [&](const std::vector<std::string>& before) {
    FaultyFileSystem fs;
    if (!c.mismatch) fs.refuse_folder_of(path, "Permission denied");
    const RunResult r = run_in_process(deletion(before, c.group, c.type, path, c.mode), &fs);
    // (A journal beside the file is judged under the exclusive lock.)
    if (!before.empty() && before.back() == "/n" && !c.mismatch) expect_only_read(fs.events());
    EXPECT_EQ(file(), original);
    EXPECT_EQ(journal_left() ? test::read_file(path + "-journal") : std::vector<std::uint8_t>{}, journal);
    return r;
  };
  const RunResult dry = run({"/n"});
  const RunResult real = run({});
  EXPECT_EQ(real.status, c.status) << real.out << real.err;
  EXPECT_EQ(dry.status, real.status) << dry.out << dry.err;
  // A deletion's dry run names its file first; the repair's shows its plan
  // after every line the run prints.
  if (c.group != nullptr) {
    EXPECT_EQ(last_line(dry.out), last_line(real.out));
  } else {
    EXPECT_EQ(dry.out.substr(0, dry.out.find("\nPlan for")), real.out);
  }
  EXPECT_EQ(dry.err, real.err);
  const std::string reason = c.mismatch ? "File exists" : "Permission denied";
  EXPECT_NE(real.err.find("KALVERO: cannot create " + path + "-journal: " + reason + "\n"), std::string::npos)
      << real.err;
  if (c.group != nullptr) {
    EXPECT_NE(real.out.find(": file could not be updated.\n"), std::string::npos) << real.out;
  } else {
    // Each mend the repair planned is left, with no reason of the write's.
    EXPECT_NE(real.out.find("left: the file could not be updated\n"), std::string::npos) << real.out;
    EXPECT_NE(dry.out.find("left: the file could not be updated\n"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find("would be repaired"), std::string::npos) << dry.out;
  }
  const RunResult doc_run = run({"/j", "/n"});
  ASSERT_EQ(test::json_document_problem(doc_run.out), "") << doc_run.out;
  const Json doc = Json::parse(doc_run.out);
  EXPECT_EQ(doc["result"]["outcome"], c.outcome);
  EXPECT_EQ(doc["result"]["exit"], c.status);
}

INSTANTIATE_TEST_SUITE_P(
    App, DryRunNoJournal,
    ::testing::Values(NoJournal{"Delete", small_file, "Options", "Font", "/d", 1, "unchanged"},
                      NoJournal{"Restore", small_file, "0", "7", "/u", 1, "unchanged"},
                      NoJournal{"Repair", header_crc_fails, nullptr, nullptr, "/r", 4, "problems-left"},
                      NoJournal{"RepairBesideAJournalThatDoesNotFit", header_crc_fails, nullptr, nullptr, "/r", 4,
                                "problems-left", true}),
    [](const ::testing::TestParamInfo<NoJournal>& i) { return std::string(i.param.name); });

#if !defined(_WIN32)
// Another reader's shared lock does not keep it waiting, as it keeps a
// deletion.
TEST_F(DryRunTest, RunsBesideAReadersSharedLock) {
  put(small_file());
  const int reader = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
  const RunResult r = run_in_process(deletion({"/n"}, "Options", "Font", path));
  ::close(reader);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("would be deleted.\n"), std::string::npos) << r.out;
  EXPECT_EQ(file(), original);
}
#endif

// What an interrupted deletion left is rolled back first, as by every run;
// the plan is made on the file as it was.
TEST_F(DryRunTest, RollsBackAnInterruptedChangeFirst) {
  const std::vector<std::uint8_t> before = small_file();
  const test::AppendedTable left = test::appended_table(before, 5);
  put(left.half);
  dir.write("dorvel.cfg-journal", left.journal);
  const RunResult r = run_in_process(deletion({"/j", "/n"}, "Options", "Font", path));
  EXPECT_EQ(r.err, "Restored " + path + " from an interrupted deletion.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(journal_left());
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["plan"]["size_before"], before.size());
  EXPECT_EQ(from_hex(doc["plan"]["changes"][2]["old"]),
            std::vector<std::uint8_t>(before.begin(), before.begin() + FILE_HEADER_SIZE));
}

// Without a mode the line names none: the usage text and status 2.
TEST_F(DryRunTest, WithoutAModeShowsTheUsageText) {
  put(small_file());
  for (const char* n : {"/n", "-N"}) {
    const RunResult r = run_in_process({n, path});
    EXPECT_EQ(r.status, 2) << n;
    EXPECT_NE(r.out.find("   /n               With /d, /u or /r: show the changes the run would make,\n"
                         "                    and make none.\n"),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(file(), original);
}

}  // namespace
}  // namespace kalvero

namespace kalvero {
namespace {

// Over several files, every document of a dry run says so, that of a file
// that cannot be opened too; the summary is no file's.
TEST(DryRunOverSeveralFiles, EveryDocumentSaysItIsADryRun) {
  test::TempDir dir;
  const std::string good = dir.write("good.cfg", small_file());
  const std::string missing = (dir.path() / "missing.cfg").string();
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"/j", "/r", "/n"}, std::vector<std::string>{"/j", "/n", "/d", "/g", "Options", "/t", "Font"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {good, missing});
    const RunResult r = run_in_process(args);
    std::size_t documents = 0;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1, ++documents) {
      const Json doc = Json::parse(r.out.substr(at, end - at));
      if (doc["command"] == "summary") {
        EXPECT_FALSE(doc["result"].contains("dry_run"));
      } else {
        EXPECT_EQ(doc["result"]["dry_run"], true) << doc;
      }
    }
    EXPECT_EQ(documents, 3u) << r.out;
    EXPECT_EQ(test::read_file(good), small_file());
  }
}

}  // namespace
}  // namespace kalvero
