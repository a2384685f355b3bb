// The names a run takes beside its options: --null goes with --files-from
// only; a listed name is the whole line, NUL byte and all; standard input
// that holds too much is one unusable file among the others; a line of run
// options alone probes its file; a redirection that takes an /o leaves the
// name after it the configuration file's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::kBanner;
using test::MemoryFileSystem;
using test::RunResult;

std::string mem(const std::string& name) { return test::memory_path(name); }

// One record: Options, Font.
std::vector<std::uint8_t> font_cfg() {
  return test::Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 7)}).build();
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string after_banner(const std::string& out) {
  EXPECT_EQ(out.compare(0, kBanner.size(), kBanner), 0) << out;
  return out.substr(kBanner.size());
}

TEST(GatheredNames, NullGoesWithFilesFromOnly) {
  MemoryFileSystem files;
  files.files[mem("dorvel.cfg")] = font_cfg();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/c", "--null", mem("dorvel.cfg")},
                                               std::vector<std::string>{"--null"}}) {
    const RunResult r = test::run_in_process(args, &files);
    EXPECT_EQ(r.out, kBanner + "ERROR: Incompatible command line arguments: --null without --files-from.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
  }
  EXPECT_EQ(files.opens.count(mem("dorvel.cfg")), 0u);
}

// Without --null a list's line is one name, NUL byte included: no file has
// it, and the file named by the bytes before the NUL is not read.
TEST(GatheredNames, AListedNameHoldingANulByteIsNoFile) {
  MemoryFileSystem files;
  files.files[mem("good.cfg")] = font_cfg();
  files.files[mem("other.cfg")] = font_cfg();
  files.files[mem("list.txt")] = bytes(mem("good.cfg") + std::string(1, '\0') + "junk\n" + mem("other.cfg") + "\n");
  const RunResult r = test::run_in_process({"/c", "--files-from=" + mem("list.txt")}, &files);
  const std::string alone = after_banner(test::run_in_process({"/c", mem("other.cfg")}, &files).out);
  EXPECT_EQ(after_banner(r.out).rfind("ERROR: File not found: " + mem("good.cfg") + "^@junk.\n\n" + alone, 0), 0u)
      << r.out;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(files.opens.count(mem("good.cfg")), 0u);
}

// Standard input that holds more than a run takes stands in its place as an
// unusable file; the other files are still handled. As the list, or as the
// other file of /f, it is the whole line's error.
TEST(GatheredNames, StandardInputThatHoldsTooMuchIsOneUnusableFile) {
  MemoryFileSystem files;
  files.files[mem("good.cfg")] = font_cfg();
  const std::string listing = after_banner(test::run_in_process({"/l", mem("good.cfg")}, &files).out);
  files.standard_input_too_big = true;
  const std::string too_big = "ERROR: Standard input holds more than 1 GiB.\n";
  const RunResult among = test::run_in_process({"/l", mem("good.cfg"), "-"}, &files);
  // The listing ends with a form feed: a line break, then the blank line.
  EXPECT_EQ(among.out, kBanner + listing + "\n\n" + too_big);
  EXPECT_EQ(among.status, 2);
  const RunResult first = test::run_in_process({"/l", "-", mem("good.cfg")}, &files);
  EXPECT_EQ(first.out, kBanner + too_big + "\n" + listing);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/c", "--files-from=-"}, std::vector<std::string>{"/f", "-", mem("good.cfg")}}) {
    const RunResult whole = test::run_in_process(args, &files);
    EXPECT_EQ(whole.out, kBanner + too_big);
    EXPECT_EQ(whole.status, 2);
  }
}

// --jobs=N alone names no mode: the file is probed before the usage text,
// as it is for "--" alone.
TEST(GatheredNames, ALineOfJobsAloneProbesItsFile) {
  MemoryFileSystem none;
  const RunResult missing = test::run_in_process({"--jobs=4"}, &none);
  EXPECT_EQ(missing.out, kBanner + "ERROR: File not found: " + mem("dorvel.cfg") + ".\n");
  EXPECT_EQ(missing.status, 2);

  MemoryFileSystem files;
  files.files[mem("dorvel.cfg")] = font_cfg();
  const RunResult usage = test::run_in_process({"--jobs=4"}, &files);
  EXPECT_EQ(files.opens[mem("dorvel.cfg")], 1u);
  EXPECT_EQ(usage.out, test::run_in_process({"--"}, &files).out);
  EXPECT_EQ(usage.status, 2);
}

// A ">" that reaches the program skips the argument after it for the
// options, so the name after that /o is the configuration file's; the /o
// is still taken.
TEST(GatheredNames, ARedirectionThatTakesAnOutputOptionLeavesItsNameTheFilesName) {
  test::TempDir dir;
  const std::string x = (dir.path() / "x.txt").string();
  const RunResult made = test::run_in_process({">", "/o", x, "/l"});
  const std::string refused = "ERROR: Not a Dorvel configuration file: " + x + ".\n";
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(test::read_text_file(x), kBanner + refused);
  EXPECT_EQ(made.err, refused);

  const std::vector<std::uint8_t> original = font_cfg();
  const std::string a = dir.write("a.cfg", original);
  const RunResult kept = test::run_in_process({"/l", ">", "/o", a});
  EXPECT_EQ(kept.status, 3);
  EXPECT_EQ(kept.err, "ERROR: Output file is the configuration file: " + a + ".\n");
  EXPECT_EQ(test::read_file(a), original);
}

}  // namespace
}  // namespace kalvero
