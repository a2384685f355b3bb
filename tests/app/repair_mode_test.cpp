// The /r mode end to end: its report around the problem lines, its exit
// statuses, and its document. Its command line is in the parser's table.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

// Builds an intact two-record file: 24 bytes in table 0, slot 3 and 18 bytes in table 1, slot 1.
// It returns by value, so each caller damages a fixture of its own.
Fixture two_records() {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  f.record({.table = 1, .slot = 1, .data = std::vector<std::uint8_t>(18, 2)});
  return f;
}

// Takes one file per outcome through /r: 0 for nothing to do, 1 for all repaired, 4 for something
// left, 2 for a file that cannot be opened.
TEST(RepairMode, StatusesOfCleanRepairedLeftAndUnopenable) {
  TempDir dir;
  const std::string clean = dir.write("clean.cfg", two_records().build());
  // /g and /t play no part, but are checked.
  RunResult r = run_in_process({"/r", "/g", "Mailbox", "/t", "Font", clean});
  EXPECT_EQ(r.out, kBanner + "Repairing: " + clean + "\n\nNo problems found.\n");
  EXPECT_EQ(r.status, 0);

  // The damaged bytes are kept so that the file can be compared with them after the dry run.
  const std::vector<std::uint8_t> bad = two_records().damage(wrong_header_crc()).build();
  const std::string damaged = dir.write("damaged.cfg", bad);
  // A dry run has the status and the count line of a real repair; only "would be repaired" and the
  // plan after the count tell them apart.
  r = run_in_process({"/r", "/n", damaged});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("would be repaired: the header's CRC recomputed\n1 repaired, 0 left.\n\nPlan for "),
            std::string::npos)
      << r.out;
  // This must come before the next run, which rewrites the same file.
  EXPECT_EQ(read_file(damaged), bad);
  r = run_in_process({"-r", damaged});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("  112      header: CRC 0x"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n           repaired: the header's CRC recomputed\n1 repaired, 0 left.\n"),
            std::string::npos)
      << r.out;
  // A separate /c pass reads the file back, so the repair is judged by what reached the disk and
  // not by its own report.
  EXPECT_EQ(run_in_process({"/c", damaged}).status, 0);

  // A signature no repair proves: left, status 4, the file as it was.
  const std::vector<std::uint8_t> foreign = two_records().damage(resealed_signature(0x4444)).build();
  const std::string unmended = dir.write("foreign.cfg", foreign);
  r = run_in_process({"/r", "/y", unmended});
  // The whole output is compared, so any second finding, such as a CRC mismatch in the header,
  // would fail here.
  EXPECT_EQ(r.out, kBanner + "Repairing: " + unmended +
                       "\n\n  0        header: signature 0x4444, expected 0x4346 (\"FC\")\n"
                       "           left: the header is no Dorvel header; nothing in the file proves another\n"
                       "0 repaired, 1 left.\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(read_file(unmended), foreign);

  const std::string missing = (dir.path() / "none.cfg").string();
  r = run_in_process({"/r", missing});
  EXPECT_EQ(r.out, kBanner + "Repairing: " + missing + "\n\nFailed to open " + missing + "\n");
  EXPECT_EQ(r.status, 2);
}

// A plan whose write fails puts the file back, and each mend it held is
// left with the system's reason, in the line and in the document's reason.
TEST(RepairMode, AMendThatCannotBeWrittenIsLeftWithTheReason) {
  TempDir dir;
  const std::vector<std::uint8_t> bad = two_records().damage(wrong_header_crc()).build();
  const std::string damaged = dir.write("damaged.cfg", bad);
  const std::string left = std::string("the file could not be updated (") + kFaultReason + ")";
  for (const bool json : {false, true}) {
    FaultyFileSystem fs;
    fs.fail_nth_of(FileOp::Write, 2);  // the first write in place, after the journal's
    std::vector<std::string> args = {"/r", damaged};
    if (json) args.insert(args.begin(), "/j");
    const RunResult r = run_in_process(args, &fs);
    EXPECT_TRUE(fs.fault_hit());
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(read_file(damaged), bad);
    if (json) {
      const nlohmann::json doc = nlohmann::json::parse(r.out);
      EXPECT_EQ(doc["repairs"][0]["state"], "left");
      EXPECT_EQ(doc["repairs"][0]["reason"], left) << r.out;
    } else {
      EXPECT_NE(r.out.find("\n           left: " + left + "\n0 repaired, 1 left.\n"), std::string::npos) << r.out;
    }
  }
}

// Without /y only derived data changes: what would change which records
// the file holds is left with the reason, status 4, and /y then does it.
TEST(RepairMode, WithoutYesOnlyDerivedDataChanges) {
  TempDir dir;
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  f.record({.table = 1, .slot = 1, .data = std::vector<std::uint8_t>(18, 2), .crc = 0xDEADBEEF});
  f.record({.table = 1, .slot = 2, .data = std::vector<std::uint8_t>(18, 3), .prev = 5});
  // Slot 9 is made to point to 0x7FFF0000, far past the end of this small file, which gives the
  // "leads to no record" finding.
  f.edit_table(0, [](GroupTable& t) { t.slots[9] = {0x7FFF0000, 4}; });
  // The damage goes to a copy of the fixture, while f itself supplies the offset of table 1.
  const std::vector<std::uint8_t> image = Fixture(f).damage(wrong_table_crc(f.table_offset(1))).build();
  const std::string path = dir.write("dorvel.cfg", image);
  RunResult r = run_in_process({"/r", path});
  EXPECT_EQ(r.status, 4);
  // Each fragment is searched for on its own, so their order is not checked, and the new prev
  // value and the CRC digits stay open.
  for (const char* line : {"           left: needs /y: the record's data CRC fails\n",
                           "           left: needs /y: the slot leads to no record\n",
                           "           repaired: prev set to ",
                           "  892      table 1 (Mailbox): CRC 0x",
                           "1 repaired, 4 left.\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  // Status 4 does not mean an untouched file: the prev repair has been written although four
  // problems were left.
  EXPECT_NE(read_file(path), image);
  // This run starts from the partly repaired file. Of the five problems one is already gone, so it
  // counts 4 repaired and 0 left.
  r = run_in_process({"/r", "/y", path});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\n4 repaired, 0 left.\n"), std::string::npos) << r.out;
  EXPECT_EQ(run_in_process({"/c", path}).status, 0);
}

// A report lost on the way says the repairs were made, so that a script
// that sees status 3 knows the file changed; a pass with nothing to write
// says only that the output was lost.
TEST(RepairMode, ALostReportSaysTheRepairsWereMade) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that refuses every write";
#else
  // On Linux every write to /dev/full fails with "No space left on device"; other systems may lack
  // it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string path = dir.write("damaged.cfg", two_records().damage(wrong_header_crc()).build());
  const std::string err = (dir.path() / "err.txt").string();
  // The real binary runs through a shell because the redirections need one. "2>" empties the error
  // file at each run, so the second read sees only the second message.
  const std::string cmd = "'" KALVERO_BINARY "' /r '" + path + "' >/dev/full 2>'" + err + "'";
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The lost output
  // turns the 1 of a successful repair into 3.
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 3);
  EXPECT_EQ(read_text_file(err), "KALVERO: cannot write the output (No space left on device); the repairs were made.\n");
  EXPECT_EQ(run_in_process({"/c", path}).status, 0);
  // The same command now meets a repaired file, so the status stays 3 but the message no longer
  // mentions repairs.
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 3);
  EXPECT_EQ(read_text_file(err), "KALVERO: cannot write the output: No space left on device\n");
#endif
}

TEST(RepairMode, TheDocumentNamesEveryRepairAndThePlan) {
  TempDir dir;
  const Fixture f = two_records();
  const std::string path =
      dir.write("two.cfg", Fixture(f).damage(wrong_header_crc()).damage(wrong_table_crc(f.table_offset(1))).build());
  // The dry run has to come first: it leaves the damage in place, so the real run finds the same
  // two repairs. The other way round, the dry run would meet a clean file.
  for (const bool dry_run : {true, false}) {
    std::vector<std::string> args = {"/j", "/r"};
    if (dry_run) args.push_back("/n");
    args.push_back(path);
    const RunResult r = run_in_process(args);
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["command"], "repair");
    // ASSERT stops the test here, since indexing a const JSON array past its end is undefined.
    ASSERT_EQ(doc["repairs"].size(), 2u);
    EXPECT_EQ(doc["repairs"][0]["code"], "header-crc");
    EXPECT_EQ(doc["repairs"][1]["code"], "table-crc");
    EXPECT_EQ(doc["repairs"][1]["state"], dry_run ? "would-repair" : "repaired");
    EXPECT_EQ(doc["repairs"][1]["action"], "the table's CRC recomputed");
    EXPECT_TRUE(doc["repairs"][1]["reason"].is_null());
    ASSERT_EQ(doc["plan"]["changes"].size(), 2u);
    // The header's change is second in the plan, although its repair is first in the list of
    // repairs.
    EXPECT_EQ(doc["plan"]["changes"][1]["offset"], 0);
    // Old bytes are written as two hex digits each, so the 116 bytes from offset 0 give 232
    // characters. They include the CRC reported at offset 112.
    EXPECT_EQ(doc["plan"]["changes"][1]["old"].get<std::string>().size(), 2 * 116u);
    EXPECT_EQ(doc["result"]["outcome"], "repaired");
    EXPECT_EQ(doc["result"]["exit"], 1);
    // The dry_run member exists only with /n; outcome and exit are the same in both passes.
    EXPECT_EQ(doc["result"].contains("dry_run"), dry_run);
  }
  // Repaired: nothing left to do, and the plan member is there, empty.
  const nlohmann::json doc = nlohmann::json::parse(run_in_process({"/j", "/r", path}).out);
  EXPECT_EQ(doc["result"]["outcome"], "clean");
  EXPECT_EQ(doc["result"]["exit"], 0);
  EXPECT_TRUE(doc["plan"]["changes"].empty());
  // The file keeps its size.
  const auto size = std::filesystem::file_size(path);
  EXPECT_EQ(doc["plan"]["size_before"], size);
  EXPECT_EQ(doc["plan"]["size_after"], size);
}

}  // namespace
}  // namespace kalvero::test
