// Whole runs of the program, as the built binary and in-process: the banner,
// the usage text, the error lines, the /o file, the default path, the view
// flow's first lines and the exit statuses.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/driver.h"
#include "io/output.h"
#include "support/fixture.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::RunResult;
using test::TempDir;

using test::kBanner;

// What the program puts between a directory and the default file name.
#if defined(_WIN32)
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// 44 lines, each ending in a line break.
const std::string kUsage =
    "KALVERO [/s [/g <group name> /t <data type>]  |  /l  |  /c  |\n"
    "         /f <other filename> [/g <group name> /t <data type>]  |\n"
    "         /r [/y] [/n]  |\n"
    "         /u [/n]  /g <group name> /t <data type>   |\n"
    "         /d [/n]  /g <group name> /t <data type>   |  /?]\n"
    "        [/j] [/o <output filename>][<configuration filename> ...]\n"
    "\n"
    "SUGGESTION: Use the /l option to get group and type names of existing\n"
    "records to use with the /s or /d option.\n"
    "\n"
    "Command-line options:\n"
    "   /?               Show this help screen.\n"
    "   /c               Check the config file for damage: CRCs, record\n"
    "                    headers, directory slots and the record chain.\n"
    "   /g <group name>  Specify record with <group name>. Required with /d and /u,\n"
    "                    optional with /s and /f.  If > 1 word, enclose in quotes.\n"
    "   /d               Delete record specified with /g <group name>\n"
    "                    /t <data type>.\n"
    "   /u               Restore the newest deleted copy of the record specified\n"
    "                    with /g <group name> /t <data type>.\n"
    "   /r               Repair what /c finds and the file itself proves; with /y\n"
    "                    also set aside records that cannot be read.\n"
    "   /f <filename>    Compare with another configuration file, record by\n"
    "                    record and field by field.\n"
    "   /j               Write the results as one JSON document instead of text.\n"
    "   /l               List names of all records present in the config\n"
    "                    file.  Use this option to get group and type names of\n"
    "                    existing records to use with /s or /d option.\n"
    "   /n               With /d, /u or /r: show the changes the run would make,\n"
    "                    and make none.\n"
    "   /y               With /r: also set aside records that cannot be read.\n"
    "   /o <filename>    Output results info to file <filename>.  Default is\n"
    "                    output to screen.  /ov <filename> is the same.\n"
    "   /s               Show record specified with /g <group name> /t <data type>.\n"
    "                    If not specified, output full dump of all records present\n"
    "                    in file.\n"
    "   /t <data type>   Specify record with <data type>. Required with /d and /u,\n"
    "                    optional with /s and /f.  If > 1 word, enclose in quotes.\n"
    "   <filename>       Name of Dorvel configuration file to process.\n"
    "                    Default is file named \"dorvel.cfg\" in the\n"
    "                    current working directory.\n"
    "                    Several names: each file in turn. - reads standard input.\n"
    "   --               Every later argument is a file name.\n"
    "   --files-from=F   Read file names from F, one a line (- standard input).\n"
    "   --jobs=N         Handle up to N files at once (default: one per core).\n"
    "   --null           With --files-from: each name ends with a NUL byte.\n"
    "   --help           Show this help screen, as /? does.\n"
    "   --version        Show the program's name and version, and nothing else.\n";

// The host's files, seen from a chosen current directory. With opens_fail
// no file is opened at all, and the paths asked for are kept.
class DirFileSystem final : public FileSystem {
 public:
  explicit DirFileSystem(std::optional<std::string> dir, bool opens_fail = false)
      : dir_(std::move(dir)), opens_fail_(opens_fail) {}
  OpenResult open_file(const std::string& path, OpenMode mode) override {
    opened.push_back(path);
    if (opens_fail_) return {nullptr, "Permission denied"};
    return host_.open_file(path, mode);
  }
  OutputResult create_output(const std::string& path) override { return host_.create_output(path); }
  bool same_file(const std::string& a, const std::string& b) override { return host_.same_file(a, b); }
  std::optional<std::string> current_directory() override { return dir_; }
  OpenResult create_file(const std::string& path) override { return host_.create_file(path); }
  FileStatus could_create(const std::string& path) override { return host_.could_create(path); }
  bool remove(const std::string& path) override { return host_.remove(path); }
  std::optional<bool> exists(const std::string& path) override { return host_.exists(path); }
  bool sync_directory(const std::string& path) override { return host_.sync_directory(path); }
  bool is_regular_file(const std::string& path) override { return host_.is_regular_file(path); }
  std::vector<std::string> opened;

 private:
  HostFileSystem host_;
  std::optional<std::string> dir_;
  bool opens_fail_;
};

// "@" stands for the run's directory, "@/" for it and the separator the
// program itself puts after it.
std::string expand(std::string s, const std::string& dir) {
  for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + dir.size())) {
    if (s.compare(at, 2, "@/") == 0) {
      s.replace(at, 2, dir + kSep);
      at += kSep.size();
    } else {
      s.replace(at, 1, dir);
    }
  }
  return s;
}

std::vector<std::string> expand_all(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& a : args) out.push_back(expand(a, dir));
  return out;
}

// The directory as the program sees it when it runs there.
std::string real_dir(const TempDir& d) { return fs::canonical(d.path()).string(); }

enum class Runner { Binary, InProcess };
const Runner kRunners[] = {Runner::Binary, Runner::InProcess};
const char* runner_name(Runner r) { return r == Runner::Binary ? "binary" : "in-process"; }

// Runs with `dir` as the current directory: the binary really runs there;
// in-process the file system reports it, so the default path is the same
// (arguments naming files in it must then be absolute).
RunResult run(Runner r, const std::vector<std::string>& args, const std::string& dir) {
  if (r == Runner::Binary) return test::run_binary(args, dir);
  DirFileSystem files(dir);
  return test::run_in_process(args, &files);
}

std::vector<std::uint8_t> empty_cfg() { return Fixture().build(); }

std::vector<std::uint8_t> font_cfg() {
  return Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 0)}).build();
}

std::string join(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

TEST(DriverHelp, NoArgumentsPrintsBannerAndUsage) {
  TempDir dir;
  for (Runner r : kRunners) {
    SCOPED_TRACE(runner_name(r));
    const RunResult res = run(r, {}, real_dir(dir));
    EXPECT_EQ(res.out, kBanner + kUsage);
    EXPECT_EQ(res.err, "");
    EXPECT_EQ(res.status, 0);
  }
}

// Every line that ends in help mode prints the banner and the usage text and
// nothing else; a valid file is at the default path.
TEST(DriverHelp, HelpModeLines) {
  TempDir dir;
  const std::vector<std::uint8_t> original = font_cfg();
  dir.write("dorvel.cfg", original);
  const std::vector<std::vector<std::string>> lines = {
      {"/?"},
      {"-?"},
      {"/?", "/l", "/s", "/d"},
      {"/l", "/?", "@/none.cfg"},
      // --help stands in the place of /?.
      {"--help"},
      {"/l", "--help", "/s", "@/none.cfg"},
      {"/d", "/g", "Options", "/t", "Font", "--help"},
  };
  for (const std::vector<std::string>& line : lines) {
    for (Runner r : kRunners) {
      const std::vector<std::string> args = expand_all(line, real_dir(dir));
      SCOPED_TRACE(std::string(runner_name(r)) + " " + join(args));
      const RunResult res = run(r, args, real_dir(dir));
      EXPECT_EQ(res.out, kBanner + kUsage);
      EXPECT_EQ(res.err, "");
      EXPECT_EQ(res.status, 0);
    }
  }
  EXPECT_EQ(test::read_file((dir.path() / "dorvel.cfg").string()), original);
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string line;  // after the banner
};

// Runs each line both ways in `d`: the banner and the case's text, nothing
// on standard error, status 2.
void expect_wrong_lines(std::span<const ErrorCase> cases, const std::string& d) {
  for (const ErrorCase& c : cases) {
    for (Runner r : kRunners) {
      const std::vector<std::string> args = expand_all(c.args, d);
      SCOPED_TRACE(std::string(runner_name(r)) + " " + join(args));
      const RunResult res = run(r, args, d);
      EXPECT_EQ(res.out, kBanner + expand(c.line, d));
      EXPECT_EQ(res.err, "");
      EXPECT_EQ(res.status, 2);
    }
  }
}

// A line that holds arguments but names no mode (nor /?) is wrong: the usage
// text still, but status 2, so that a script's typo does not pass. A second
// file name is the error of its own line. The file named is only probed.
TEST(DriverHelp, ArgumentsWithoutAModeAreAnError) {
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::vector<std::uint8_t> original = font_cfg();
  dir.write("dorvel.cfg", original);
  dir.write("good.cfg", original);
  const ErrorCase cases[] = {
      {{"@/dorvel.cfg"}, kUsage},
      {{"@/good.cfg"}, kUsage},
      {{"/g", "Options", "/t", "Font"}, kUsage},
      {{"/g", "Mailbox", "/t", "Font"}, kUsage},
      {{"@/good.cfg", "@/dorvel.cfg"}, kUsage},
#if !defined(_WIN32)
      // "/l/c" is a path on POSIX: the typo names a file that is not there,
      // and with a file name after it, the first of two.
      {{"/l/c"}, "ERROR: File not found: /l/c.\n"},
      {{"/l/c", "@/good.cfg"}, "ERROR: File not found: /l/c.\n"},
#endif
  };
  expect_wrong_lines(cases, d);
  EXPECT_EQ(test::read_file((dir.path() / "dorvel.cfg").string()), original);

  // With /o the usage text goes to the file, and, as every failure's words,
  // to the terminal; /o and its file alone are arguments too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/o", "out.txt", "good.cfg"}, std::vector<std::string>{"/o", "out.txt"}}) {
    SCOPED_TRACE(join(args));
    const RunResult res = test::run_binary(args, d);
    EXPECT_EQ(res.out, "");
    EXPECT_EQ(res.err, kUsage);
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(test::read_text_file(d + "/out.txt"), kBanner + kUsage);
  }
}

// Command-line errors: the banner, one error line, status 2. No file is at
// the default path.
TEST(DriverErrors, OneErrorLineAndStatus2) {
  const std::string long_name = "@/" + std::string(120, 'q') + ".cfg";
  const ErrorCase cases[] = {
      {{"/x", "/y"}, "ERROR: Invalid command line argument: /x.\n"},
      {{"/?x"}, "ERROR: Invalid command line argument: /?x.\n"},
      // Only the exact long options are read; --help is /? here too, so the
      // error after it still counts.
      {{"--HELP"}, "ERROR: Invalid command line argument: --HELP.\n"},
      {{"--helpx"}, "ERROR: Invalid command line argument: --helpx.\n"},
      {{"--version=1"}, "ERROR: Invalid command line argument: --version=1.\n"},
      {{"--jobs=0", "/c"}, "ERROR: Invalid command line argument: --jobs=0.\n"},
      {{"--jobs=x", "/c"}, "ERROR: Invalid command line argument: --jobs=x.\n"},
      {{"--files-from=", "/c"}, "ERROR: Invalid command line argument: --files-from=.\n"},
      {{"--nul", "/c"}, "ERROR: Invalid command line argument: --nul.\n"},
      {{"/c", "--files-from=@/none.txt"}, "ERROR: File not found: @/none.txt.\n"},
      {{"--help", "/x"}, "ERROR: Invalid command line argument: /x.\n"},
      {{"/s", "/g", "--help"}, "ERROR: Missing command line argument: <group name>.\n"},
      {{"/s", "/gMailbox"}, "ERROR: Invalid command line argument: /gMailbox.\n"},
      {{"/s", "/g", "Mailbox", "/t", "Content", "Column", "Info"}, "ERROR: Invalid command line argument: Content.\n"},
      {{"/oops", "x.txt"}, "ERROR: Invalid command line argument: /oops.\n"},
      // The walk for /o stops at its first error: the later /o is not tried.
      {{"/oops", "/o", "@/nodir/x.txt"}, "ERROR: Invalid command line argument: /oops.\n"},
      {{"/s", "/g", "Options"}, "ERROR: Missing command line argument: /t <data type>.\n"},
      {{"/s", "/g", "/t", "Font"}, "ERROR: Missing command line argument: <group name>.\n"},
      {{"/d"}, "ERROR: Missing command line argument: /g <group name> /t <data type>.\n"},
      {{"/x", "/o"}, "ERROR: Missing command line argument: output filename.\n"},
      {{"/s", "/l", "/d"}, "ERROR: Incompatible command line arguments: /s, /d, and /l.\n"},
      {{"/s", "/g", "Mailbox", "/t", "Font"}, "ERROR: Incompatible command line arguments: <group name> and <data type>.\n"},
      {{"/l"}, "ERROR: File not found: @/dorvel.cfg.\n"},
      {{"/l", "/g", "Options", "/t", "Font"}, "ERROR: File not found: @/dorvel.cfg.\n"},
      {{"@/none.cfg"}, "ERROR: File not found: @/none.cfg.\n"},
      {{"/l", long_name}, "ERROR: File not found: " + long_name + ".\n"},
  };
  TempDir dir;
  expect_wrong_lines(cases, real_dir(dir));
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a run created a file";
}

// Whatever the mode, the /o file receives everything and the screen nothing
// but the lines that tell of a failure, and why a file cannot be used.
TEST(DriverOutputFile, EverythingGoesToTheOutputFile) {
  const std::string missing = "KALVERO: @/dorvel.cfg: No such file or directory\n";
  const std::string cfg_not_found = "Record ID 1, group \"Options\", type \"Printer Device Mode\" not found.\n";
  const struct {
    std::vector<std::string> args;
    bool font_cfg;  // dorvel.cfg holds a Font record; otherwise there is none
    std::string text;
    std::string err;
    int status;
  } cases[] = {
      {{"/x", "/o", "out.txt"}, false, kBanner + "ERROR: Invalid command line argument: /x.\n",
       "ERROR: Invalid command line argument: /x.\n", 2},
      {{"/o", "out.txt", "/s", "/g", "Options"}, false,
       kBanner + "ERROR: Missing command line argument: /t <data type>.\n",
       "ERROR: Missing command line argument: /t <data type>.\n", 2},
      {{"/?", "/ov", "out.txt"}, false, kBanner + kUsage, "", 0},
      {{"--help", "/o", "out.txt"}, false, kBanner + kUsage, "", 0},
      {{"/s", "-OV", "out.txt"}, false, kBanner + "Viewing: @/dorvel.cfg\n\nFailed to open @/dorvel.cfg\n",
       "Failed to open @/dorvel.cfg\n" + missing, 1},
      {{"/c", "/o", "out.txt"}, false, kBanner + "Checking: @/dorvel.cfg\n\nFailed to open @/dorvel.cfg\n",
       "Failed to open @/dorvel.cfg\n" + missing, 2},
      {{"/l", "/o", "out.txt"}, false, kBanner + "ERROR: File not found: @/dorvel.cfg.\n",
       "ERROR: File not found: @/dorvel.cfg.\n", 2},
      {{"/d", "/g", "Options", "/t", "Font", "/o", "out.txt"}, false, kBanner + "Failed to open @/dorvel.cfg\n",
       "Failed to open @/dorvel.cfg\n" + missing, 1},
      // A file that is there: the record not found, a deletion that finds
      // nothing; a successful run says nothing on the screen.
      {{"/s", "/g", "Options", "/t", "Printer Device Mode", "/o", "out.txt"}, true,
       kBanner + "Viewing: @/dorvel.cfg\n\n" + cfg_not_found, cfg_not_found, 1},
      {{"/d", "/g", "0", "/t", "1", "/o", "out.txt"}, true,
       kBanner + "Unable to delete record ID 1, group \"Options\", type \"Printer Device Mode\" : record not found.\n",
       "Unable to delete record ID 1, group \"Options\", type \"Printer Device Mode\" : record not found.\n", 1},
      {{"/d", "/g", "Options", "/t", "Font", "/o", "out.txt"}, true,
       kBanner + "Record ID 0, group \"Options\", type \"Font\" deleted.\n", "", 0},
      {{"/c", "/o", "out.txt"}, true, kBanner + "Checking: @/dorvel.cfg\n\nNo problems found.\n", "", 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string d = real_dir(dir);
    if (c.font_cfg) dir.write("dorvel.cfg", font_cfg());
    SCOPED_TRACE(join(c.args));
    const RunResult res = test::run_binary(c.args, d);
    EXPECT_EQ(res.out, "");
    EXPECT_EQ(res.err, expand(c.err, d));
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(test::read_text_file(d + "/out.txt"), expand(c.text, d));
  }
}

TEST(DriverOutputFile, InProcessErrorLineGoesToTheOutputFile) {
  TempDir dir;
  const std::string d = real_dir(dir);
  DirFileSystem files(d);
  const RunResult res = test::run_in_process({"/x", "/o", d + "/out.txt"}, &files);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, "ERROR: Invalid command line argument: /x.\n");
  EXPECT_EQ(res.status, 2);
  EXPECT_EQ(test::read_text_file(d + "/out.txt"), kBanner + "ERROR: Invalid command line argument: /x.\n");
}

// Only the last /o file is checked and created; an earlier one is not
// touched, whether it exists or not.
TEST(DriverOutputFile, LaterOutputFileReplacesEarlierOne) {
  TempDir dir;
  const std::string d = real_dir(dir);
  dir.write("kept.txt", {'k', 'e', 'p', 't'});
  const RunResult res = test::run_binary({"/?", "/o", "a.txt", "/o", "kept.txt", "/o", "b.txt"}, d);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.status, 0);
  EXPECT_FALSE(fs::exists(d + "/a.txt"));
  EXPECT_EQ(test::read_text_file(d + "/kept.txt"), "kept");
  EXPECT_EQ(test::read_text_file(d + "/b.txt"), kBanner + kUsage);

  // An earlier /o that could not be created is not tried either.
  const RunResult later = test::run_binary({"/?", "/o", "nodir/a.txt", "/o", "b.txt"}, d);
  EXPECT_EQ(later.err, "");
  EXPECT_EQ(later.status, 0);
}

// An /o file that cannot be created: its line and the system's reason on
// standard error, no banner, no mode, status 3.
TEST(DriverOutputFile, UncreatableOutputFile) {
  TempDir dir;
  const std::string d = real_dir(dir);
  dir.write("dorvel.cfg", font_cfg());
  const std::string none = "No such file or directory";
  const struct {
    std::vector<std::string> args;
    std::string name;
    std::string reason;
  } cases[] = {
      {{"/l", "/o", "nodir/out.txt"}, "nodir/out.txt", none},
      {{"/x", "/o", "@/nodir/out.txt"}, "@/nodir/out.txt", none},
      {{"/?", "/o", "@"}, "@", "Is a directory"},
      {{"/o", "a.txt", "/s", "/o", "nodir/b.txt"}, "nodir/b.txt", none},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = expand_all(c.args, d);
    SCOPED_TRACE(join(args));
    const RunResult res = test::run_binary(args, d);
    const std::string name = expand(c.name, d);
    EXPECT_EQ(res.out, "");
    EXPECT_EQ(res.err, "ERROR: Unable to create output file: " + name + ".\nKALVERO: " + name + ": " + c.reason + "\n");
    EXPECT_EQ(res.status, 3);
    EXPECT_FALSE(fs::exists(d + "/nodir"));
  }
  DirFileSystem files(d);
  const RunResult res = test::run_in_process({"/s", "/o", d + "/nodir/out.txt"}, &files);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, "ERROR: Unable to create output file: " + d + "/nodir/out.txt.\nKALVERO: " + d +
                         "/nodir/out.txt: " + none + "\n");
  EXPECT_EQ(res.status, 3);
}

// /o naming the configuration file, under any spelling, leaves it untouched.
TEST(DriverOutputFile, OutputFileIsTheConfigurationFile) {
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::vector<std::uint8_t> original = font_cfg();
  dir.write("dorvel.cfg", original);
  fs::create_directory(dir.path() / "sub");
  fs::create_hard_link(dir.path() / "dorvel.cfg", dir.path() / "hard.cfg");
#if !defined(_WIN32)
  // Windows lets only privileged users make symbolic links.
  fs::create_symlink(dir.path() / "dorvel.cfg", dir.path() / "link.cfg");
#endif
  const struct {
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {{"/s", "/o", "dorvel.cfg"}, "dorvel.cfg"},
      {{"/s", "/o", "./dorvel.cfg"}, "./dorvel.cfg"},
      {{"/l", "/ov", "@/dorvel.cfg", "dorvel.cfg"}, "@/dorvel.cfg"},
      {{"/s", "/o", "sub/../dorvel.cfg"}, "sub/../dorvel.cfg"},
      {{"/s", "/o", "hard.cfg"}, "hard.cfg"},
#if defined(_WIN32)
      // Names on Windows are the same in any case.
      {{"/s", "/o", "DORVEL.CFG"}, "DORVEL.CFG"},
#else
      {{"/s", "/o", "dorvel.cfg", "link.cfg"}, "dorvel.cfg"},
#endif
      {{"/?", "/o", "dorvel.cfg"}, "dorvel.cfg"},
      {{"/x", "/o", "dorvel.cfg"}, "dorvel.cfg"},
      {{"/o", "out.txt", "/s", "/o", "dorvel.cfg"}, "dorvel.cfg"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = expand_all(c.args, d);
    SCOPED_TRACE(join(args));
    const RunResult res = test::run_binary(args, d);
    EXPECT_EQ(res.out, "");
    EXPECT_EQ(res.err, "ERROR: Output file is the configuration file: " + expand(c.name, d) + ".\n");
    EXPECT_EQ(res.status, 3);
    EXPECT_EQ(test::read_file(d + "/dorvel.cfg"), original);
  }

#if !defined(_WIN32)
  // Another spelling on a case-sensitive system is another file: it is
  // written, the original is not.
  const RunResult other = test::run_binary({"/?", "/o", "DORVEL.CFG"}, d);
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(test::read_text_file(d + "/DORVEL.CFG"), kBanner + kUsage);
  EXPECT_EQ(test::read_file(d + "/dorvel.cfg"), original);
#endif

  DirFileSystem files(d);
  const RunResult in = test::run_in_process({"/s", "/o", d + "/sub/../hard.cfg"}, &files);
  EXPECT_EQ(in.out, "");
  EXPECT_EQ(in.err, "ERROR: Output file is the configuration file: " + d + "/sub/../hard.cfg.\n");
  EXPECT_EQ(in.status, 3);
  EXPECT_EQ(test::read_file(d + "/dorvel.cfg"), original);
}

// Before the /o file is created (which truncates it), checks that leave
// every file as it was and end the run with status 3: the /o file is none of
// the files the line names, however the line was parsed; it is no
// configuration file, whole or damaged; and no binary file at all.
TEST(DriverOutputFile, NeverTruncatesAFileTheLineNamesOrAConfigurationFile) {
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::vector<std::uint8_t> cfg = font_cfg();
  const std::vector<std::uint8_t> notes = {'n', 'o', 't', 'e', 's', '\n'};
  const std::vector<std::uint8_t> broken = {'F', 'C', 0xFF};  // the signature and little else
  // The very file a support engineer works on, its signature damaged.
  std::vector<std::uint8_t> unsigned_cfg = cfg;
  unsigned_cfg[0] = unsigned_cfg[1] = 'X';
  // Binary bytes, the first NUL at the last of the 4096 bytes looked at.
  std::vector<std::uint8_t> late_nul(5000, 'a');
  late_nul[4095] = 0;
  dir.write("unsigned.cfg", unsigned_cfg);
  dir.write("late.bin", late_nul);
  dir.write("user.cfg", cfg);
  dir.write("ex.cfg", cfg);
  dir.write("notes.txt", notes);
  dir.write("broken.cfg", broken);
#if defined(_WIN32)
  // Windows lets only privileged users make symbolic links: a copy stands in.
  fs::copy_file(dir.path() / "user.cfg", dir.path() / "link.cfg");
#else
  fs::create_symlink(dir.path() / "user.cfg", dir.path() / "link.cfg");
#endif
  const std::string same = "ERROR: Output file is the configuration file: ";
  const std::string a_cfg = "ERROR: Output file is a configuration file: ";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // Meant as /l user.cfg: no dorvel.cfg here, and user.cfg is named only
      // as the /o file.
      {{"/l", "/o", "user.cfg"}, a_cfg + "user.cfg.\n"},
      // The first pass stops at /x before it sees the file name.
      {{"/x", "/o", "ex.cfg", "ex.cfg"}, same + "ex.cfg.\n"},
      {{"/s", "/o", "notes.txt", "notes.txt"}, same + "notes.txt.\n"},
      {{"/s", "/g", "Options", "/o", "@/notes.txt", "/t", "Font", "./notes.txt"}, same + "@/notes.txt.\n"},
      // The configuration file given anywhere on the line is the one meant.
      {{"/?", "/o", "@/ex.cfg", "/x", "ex.cfg"}, same + "@/ex.cfg.\n"},
      {{"/?", "/o", "broken.cfg"}, a_cfg + "broken.cfg.\n"},
      {{"/o", "out.txt", "/?", "/o", "link.cfg"}, a_cfg + "link.cfg.\n"},
      // No report holds a NUL byte: a file that does is no report to replace.
      {{"/c", "/o", "unsigned.cfg"}, "ERROR: Output file is not a text file: unsigned.cfg.\n"},
      {{"/j", "/l", "user.cfg", "/o", "@/late.bin"}, "ERROR: Output file is not a text file: @/late.bin.\n"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = expand_all(c.args, d);
    SCOPED_TRACE(join(args));
    const RunResult res = test::run_binary(args, d);
    EXPECT_EQ(res.out, "");
    EXPECT_EQ(res.err, expand(c.err, d));
    EXPECT_EQ(res.status, 3);
    EXPECT_EQ(test::read_file(d + "/user.cfg"), cfg);
    EXPECT_EQ(test::read_file(d + "/ex.cfg"), cfg);
    EXPECT_EQ(test::read_file(d + "/notes.txt"), notes);
    EXPECT_EQ(test::read_file(d + "/broken.cfg"), broken);
    EXPECT_EQ(test::read_file(d + "/unsigned.cfg"), unsigned_cfg);
    EXPECT_EQ(test::read_file(d + "/late.bin"), late_nul);
    EXPECT_FALSE(fs::exists(d + "/out.txt"));
  }

  // A NUL past the first 4096 bytes is not looked for; text is replaced.
  std::vector<std::uint8_t> text_then_nul(5000, 'a');
  text_then_nul[4096] = 0;
  for (const std::vector<std::uint8_t>& kept : {text_then_nul, std::vector<std::uint8_t>{}}) {
    dir.write("report.txt", kept);
    const RunResult res = test::run_binary({"/?", "/o", "report.txt"}, d);
    EXPECT_EQ(res.err, "");
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(test::read_text_file(d + "/report.txt"), kBanner + kUsage);
  }

  // What is no configuration file and named only as an /o file is written,
  // even when it is named by more than one /o.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/?", "/o", "notes.txt"},
                                               std::vector<std::string>{"/?", "/o", "notes.txt", "/o", "notes.txt"}}) {
    SCOPED_TRACE(join(args));
    dir.write("notes.txt", notes);
    const RunResult res = test::run_binary(args, d);
    EXPECT_EQ(res.err, "");
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(test::read_text_file(d + "/notes.txt"), kBanner + kUsage);
  }
}

// Only a regular file is read to see whether it is a configuration file: a
// FIFO as the /o file is opened once, for the report, never read first (a
// read would wait for a writer that never comes).
TEST(DriverOutputFile, FifoIsNeverReadBeforeItIsWritten) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no FIFO in the file system";
#else
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::string fifo = d + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader is there before the run: a FIFO that no process reads is
  // refused, not waited on.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string cmd = "cd '" + d + "' && { timeout 20 '" KALVERO_BINARY "' /? /o pipe; echo $? > status; }";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string captured;
  char chunk[4096];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) captured.append(chunk, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(test::read_text_file(d + "/status"), "0\n");
  EXPECT_EQ(captured, kBanner + kUsage);
#endif
}

#if !defined(_WIN32)
// Runs the binary with standard output into a pipe whose reader is gone
// before the run starts, and standard error collected.
RunResult run_into_closed_pipe(const std::vector<std::string>& args) {
  TempDir capture;
  const std::string err = (capture.path() / "err").string();
  int fds[2];
  if (::pipe(fds) != 0) return {};
  ::close(fds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words{KALVERO_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, KALVERO_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
    ::close(fds[1]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  } else {
    ::close(fds[1]);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = test::read_text_file(err);
  return r;
}
#endif

// An output that takes no bytes, as the /o file and as standard output:
// status 3 and one line on standard error with the system's reason; once a
// deletion was made, the line says so. A reader that went away (a closed
// pipe) is not told, but that a deletion was made is.
TEST(DriverOutputFile, OutputThatCannotBeWrittenSaysWhy) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that refuses every write";
#else
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string full = "KALVERO: cannot write the output: No space left on device\n";
  const RunResult res = test::run_binary({"/?", "/o", "/dev/full"});
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, full);
  EXPECT_EQ(res.status, 3);

  TempDir dir;
  const std::string d = real_dir(dir);
  const std::string deleted = "KALVERO: cannot write the output (No space left on device); the deletion was made.\n";
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"", full},
      {" /?", full},
      {" /x", full},
      {" /s", "KALVERO: " + d + "/dorvel.cfg: No such file or directory\n" + full},
      {" /l good.cfg", full},
      {" /j /c good.cfg", full},
      {" --version", full},
      {" /j --version", full},
      {" /d /g Options /t Font good.cfg", deleted},
      // Nothing was deleted this time: the record is gone.
      {" /d /g Options /t Font good.cfg", full},
  };
  dir.write("good.cfg", font_cfg());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string cmd =
        "cd '" + d + "' && '" KALVERO_BINARY "'" + c.args + " >/dev/full 2>err.txt; echo $? >status.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(test::read_text_file(d + "/err.txt"), c.err);
    EXPECT_EQ(test::read_text_file(d + "/status.txt"), "3\n");
  }

  // A closed pipe: silent, but for a deletion that was made.
  const std::string cfg = dir.write("piped.cfg", font_cfg());
  const RunResult listed = run_into_closed_pipe({"/l", cfg});
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.status, 3);
  const RunResult removed = run_into_closed_pipe({"/d", "/g", "Options", "/t", "Font", cfg});
  EXPECT_EQ(removed.err, "KALVERO: cannot write the output (Broken pipe); the deletion was made.\n");
  EXPECT_EQ(removed.status, 3);
  EXPECT_EQ(test::run_binary({"/s", "/g", "Options", "/t", "Font", cfg}).status, 1) << "the record is deleted";
#endif
}

// The default path is the current directory and "dorvel.cfg"; the run opens
// exactly that file.
TEST(DriverStartUp, DefaultPath) {
  const struct {
    std::optional<std::string> dir;
    std::string path;
  } cases[] = {
      {std::nullopt, "dorvel.cfg"},
#if defined(_WIN32)
      {"C:\\", "C:\\dorvel.cfg"},
      {"C:\\Users\\me", "C:\\Users\\me\\dorvel.cfg"},
      {"C:\\Users\\me\\", "C:\\Users\\me\\dorvel.cfg"},
#else
      {"/", "/dorvel.cfg"},
      {"/home/me", "/home/me/dorvel.cfg"},
      {"/home/me/", "/home/me/dorvel.cfg"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DirFileSystem show(c.dir, true);
    const RunResult s = test::run_in_process({"/s"}, &show);
    EXPECT_EQ(s.out, kBanner + "Viewing: " + c.path + "\n\nFailed to open " + c.path + "\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(show.opened, std::vector<std::string>{c.path});

    DirFileSystem list(c.dir, true);
    const RunResult l = test::run_in_process({"/l"}, &list);
    EXPECT_EQ(l.out, kBanner + "ERROR: File not found: " + c.path + ".\n");
    EXPECT_EQ(l.status, 2);
    EXPECT_EQ(list.opened, std::vector<std::string>{c.path});
  }
}

// The real working directory of the built program.
TEST(DriverStartUp, DefaultPathOfTheBinary) {
  TempDir dir;
  const std::string d = real_dir(dir);
  dir.write("dorvel.cfg", empty_cfg());
  const RunResult res = test::run_binary({"/s", "/g", "Options", "/t", "Font"}, d);
  EXPECT_EQ(res.out, kBanner + "Viewing: " + d + kSep + "dorvel.cfg\n\n" +
                         "Record ID 0, group \"Options\", type \"Font\" not found.\n");
  EXPECT_EQ(res.status, 1);
}

// A file that cannot be shown: the Viewing line, Failed to open, status 1;
// the reason follows on standard error.
TEST(DriverView, FailedToOpen) {
  const std::string none = "No such file or directory";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string path;
    std::string reason;
  } cases[] = {
      {"missing default", {"/s"}, "@/dorvel.cfg", none},
      {"missing, with a selection", {"/s", "/g", "Options", "/t", "Font"}, "@/dorvel.cfg", none},
      {"wrong signature", {"/s", "bad.cfg"}, "bad.cfg",
       "not a Dorvel configuration file (signature 0x4643, version 2002)"},
      {"version 2003", {"/s", "new.cfg"}, "new.cfg", "not a Dorvel configuration file (signature 0x4346, version 2003)"},
      // Too short to hold a signature and a version: none is made up.
      {"three bytes", {"/s", "short.cfg"}, "short.cfg", "not a Dorvel configuration file (only 3 bytes)"},
      {"one byte", {"/s", "one.cfg"}, "one.cfg", "not a Dorvel configuration file (only 1 bytes)"},
      {"empty", {"/s", "empty.cfg"}, "empty.cfg", "not a Dorvel configuration file (empty file)"},
      {"four bytes", {"/s", "four.cfg"}, "four.cfg", "not a Dorvel configuration file (signature 0x0000, version 0)"},
      {"absolute path", {"/s", "@/x/dorvel.cfg"}, "@/x/dorvel.cfg", none},
      {"directory", {"/s", "@"}, "@", "Is a directory"},
  };
  TempDir dir;
  const std::string d = real_dir(dir);
  dir.write("bad.cfg", Fixture().damage(test::resealed_signature(0x4643)).build());
  dir.write("new.cfg", Fixture().damage(test::resealed_version(2003)).build());
  dir.write("short.cfg", {'F', 'C', 0xD2});
  dir.write("empty.cfg", {});
  dir.write("one.cfg", {'F'});
  dir.write("four.cfg", {0, 0, 0, 0});
  dir.write("good.cfg", font_cfg());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult res = test::run_binary(expand_all(c.args, d), d);
    const std::string p = expand(c.path, d);
    EXPECT_EQ(res.out, kBanner + "Viewing: " + p + "\n\nFailed to open " + p + "\n");
    EXPECT_EQ(res.err, "KALVERO: " + p + ": " + c.reason + "\n");
    EXPECT_EQ(res.status, 1);
  }
}

// A file the system will not open, in every mode that reads one: list mode
// and a line without a mode say so in their ERROR: line, status 2; the other
// modes say Failed to open, status 1 (2 for /c, whose 1 says it found
// problems), and give the reason on standard error. Only a name that names
// nothing is not found.
TEST(DriverView, EveryModeSaysWhyAFileCannotBeUsed) {
#if defined(_WIN32)
  const std::string p = "M:\\mem\\user.cfg";
#else
  const std::string p = "/mem/user.cfg";
#endif
  const struct {
    const char* what;
    std::function<void(test::MemoryFileSystem&)> place;
    std::string error_line;  // of /l and of the file name alone
    std::string reason;      // of /s, /d and /c
    bool check_reads_it;     // /c reads a file that opens, whatever it holds
  } files[] = {
      {"missing", [](test::MemoryFileSystem&) {}, "ERROR: File not found: " + p + ".\n",
       "No such file or directory", false},
      {"refused", [&](test::MemoryFileSystem& m) { m.refused[p] = "Permission denied"; },
       "ERROR: Unable to open file: " + p + " (Permission denied).\n", "Permission denied", false},
      {"no configuration file", [&](test::MemoryFileSystem& m) { m.files[p] = {'M', 'Z', 0x90, 0x00, 0x03}; },
       "ERROR: Not a Dorvel configuration file: " + p + ".\n",
       "not a Dorvel configuration file (signature 0x5a4d, version 144)", true},
  };
  const struct {
    std::vector<std::string> args;
    bool probes;  // the ERROR: line of the parser's file check
    std::string heading;
  } modes[] = {
      {{"/l", p}, true, ""},
      {{p}, true, ""},
      {{"/s", p}, false, "Viewing: " + p + "\n\n"},
      {{"/s", "/g", "Options", "/t", "Font", p}, false, "Viewing: " + p + "\n\n"},
      {{"/d", "/g", "Options", "/t", "Font", p}, false, ""},
      {{"/c", p}, false, "Checking: " + p + "\n\n"},
  };
  for (const auto& f : files) {
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(f.what) + " " + join(m.args));
      if (f.check_reads_it && m.args[0] == "/c") continue;
      test::MemoryFileSystem memory;
      f.place(memory);
      const RunResult res = test::run_in_process(m.args, &memory);
      if (m.probes) {
        EXPECT_EQ(res.out, kBanner + f.error_line);
        EXPECT_EQ(res.err, "");
        EXPECT_EQ(res.status, 2);
      } else {
        EXPECT_EQ(res.out, kBanner + m.heading + "Failed to open " + p + "\n");
        EXPECT_EQ(res.err, "KALVERO: " + p + ": " + f.reason + "\n");
        EXPECT_EQ(res.status, m.args[0] == "/c" ? 2 : 1);
      }
    }
  }
}

// A name that is no regular file once links are followed (a FIFO, a
// character device) is never opened, so no mode waits on it: the parser's
// probe says so in its ERROR: line, status 2; a mode that opens the file
// says Failed to open and gives the reason. A directory keeps its reason.
TEST(DriverView, OnlyRegularFilesAreRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no FIFO in the file system";
#else
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::string good = dir.write("good.cfg", font_cfg());
  const std::string fifo = d + "/pipe.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, d + "/link.cfg");
  const std::string not_regular = ": not a regular file\n";
  const struct {
    std::vector<std::string> args;
    std::string out;  // after the banner; "@" stands for the file's name
    std::string err;
    int status;
  } modes[] = {
      {{"/l", "@"}, "ERROR: Unable to open file: @ (not a regular file).\n", "", 2},
      {{"@"}, "ERROR: Unable to open file: @ (not a regular file).\n", "", 2},
      {{"/f", good, "@"}, "ERROR: Unable to open file: @ (not a regular file).\n", "", 2},
      {{"/f", "@", good}, "ERROR: Unable to open file: @ (not a regular file).\n", "", 2},
      {{"/s", "@"}, "Viewing: @\n\nFailed to open @\n", "KALVERO: @" + not_regular, 1},
      {{"/s", "/g", "Options", "/t", "Font", "@"}, "Viewing: @\n\nFailed to open @\n", "KALVERO: @" + not_regular, 1},
      {{"/c", "@"}, "Checking: @\n\nFailed to open @\n", "KALVERO: @" + not_regular, 2},
      {{"/d", "/g", "Options", "/t", "Font", "@"}, "Failed to open @\n", "KALVERO: @" + not_regular, 1},
  };
  for (const std::string& name : {fifo, d + "/link.cfg", std::string("/dev/null")}) {
    for (const auto& m : modes) {
      std::vector<std::string> args{"10", KALVERO_BINARY};
      for (const std::string& a : m.args) args.push_back(a == "@" ? name : a);
      SCOPED_TRACE(join(args));
      // A run that waits is stopped after 10 seconds (status 124).
      const RunResult res = test::run_executable("timeout", args, d);
      const auto named = [&](std::string s) {
        for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + name.size())) {
          s.replace(at, 1, name);
        }
        return s;
      };
      EXPECT_EQ(res.out, kBanner + named(m.out));
      EXPECT_EQ(res.err, named(m.err));
      EXPECT_EQ(res.status, m.status);
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A directory keeps the system's reason.
  const RunResult res = test::run_binary({"/c", d}, d);
  EXPECT_EQ(res.err, "KALVERO: " + d + ": Is a directory\n");
  EXPECT_EQ(res.status, 2);
#endif
}

// A selection that names no present record: the not-found line, status 1;
// the file is only read. Each selection has a near miss in the file: the
// next slot of table 0, the plain slot of table 3 beside the mobile one, the
// slot below the last named one of table 15.
TEST(DriverView, SelectedRecordNotFound) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"/s", "/g", "Options", "/t", "Font"}, "Record ID 0, group \"Options\", type \"Font\" not found.\n"},
      {{"/s", "/g", "List", "/t", "Fake Mobile Srch Coll. Row"},
       "Record ID 61534, group \"List\", type \"Fake Mobile Srch Coll. Row\" not found.\n"},
      {{"/s", "/g", "Mobile Mailbox", "/t", "Content Column Info"},
       "Record ID 12330, group \"Mobile Mailbox\", type \"Content Column Info\" not found.\n"},
  };
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::vector<std::uint8_t> original = Fixture()
                                                 .record({.table = 0, .slot = 1, .data = {1, 2, 3, 4}})
                                                 .record({.table = 3, .slot = 34, .data = {1, 2, 3, 4}})
                                                 .record({.table = 15, .slot = 93, .data = {1, 2, 3, 4}})
                                                 .build();
  dir.write("dorvel.cfg", original);
  for (const auto& c : cases) {
    for (Runner r : kRunners) {
      SCOPED_TRACE(std::string(runner_name(r)) + " " + join(c.args));
      const RunResult res = run(r, c.args, d);
      EXPECT_EQ(res.out, kBanner + "Viewing: " + d + kSep + "dorvel.cfg\n\n" + c.line);
      EXPECT_EQ(res.err, "");
      EXPECT_EQ(res.status, 1);
    }
  }
  EXPECT_EQ(test::read_file(d + "/dorvel.cfg"), original);
}

// List mode ignores a selection: the output is the plain listing's, even
// when the selection names a present record.
// A whole /g and /t pair; one of them alone is missing its pair (the
// parser's table).
TEST(DriverView, ListIgnoresSelection) {
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::vector<std::uint8_t> original = font_cfg();
  dir.write("dorvel.cfg", original);
  const RunResult plain = test::run_binary({"/l"}, d);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(plain.out.rfind(kBanner + "Viewing: " + d + kSep + "dorvel.cfg\n\n", 0), 0u) << plain.out;
  // The selection does name a record of the file.
  EXPECT_EQ(test::run_binary({"/s", "/g", "Options", "/t", "Font"}, d).status, 0);

  const std::vector<std::vector<std::string>> lines = {
      {"/l", "/g", "Options", "/t", "Font"},
      {"/g", "Options", "/t", "Font", "/l"},
      {"/l", "/g", "Mailbox", "/t", "Font"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(join(line));
    const RunResult res = test::run_binary(line, d);
    EXPECT_EQ(res.out, plain.out);
    EXPECT_EQ(res.err, "");
    EXPECT_EQ(res.status, 0);
  }
  EXPECT_EQ(test::read_file(d + "/dorvel.cfg"), original);
}

// A stream whose writes or close fail turns any run into status 3, and
// standard error says why once, last; a reader that went away is not told,
// a deletion that was made always is.
TEST(DriverStatus, FailingOutputStreamGivesStatus3) {
  TempDir dir;
  const std::string d = real_dir(dir);
  enum class Fault { None, Writes, Close, ReaderGone };
  const struct {
    std::vector<std::string> args;
    bool font;        // dorvel.cfg holds the Font record
    int status;       // without a fault
    std::string err;  // standard error, which never fails here, before the line of the fault
    bool deletes;
  } cases[] = {
      {{}, false, 0, "", false},
      {{"/x"}, false, 2, "", false},
      {{"/s", "@/none.cfg"}, false, 1, "KALVERO: @/none.cfg: No such file or directory\n", false},
      {{"/s", "/g", "Options", "/t", "Font"}, false, 1, "", false},
      {{"/d", "/g", "Options", "/t", "Font"}, false, 1, "", false},
      {{"/d", "/g", "Options", "/t", "Font"}, true, 0, "", true},
  };
  for (const auto& c : cases) {
    for (Fault fault : {Fault::None, Fault::Writes, Fault::Close, Fault::ReaderGone}) {
      const std::vector<std::string> args = expand_all(c.args, d);
      SCOPED_TRACE(join(args) + (fault == Fault::None     ? " no fault"
                                 : fault == Fault::Writes ? " writes"
                                 : fault == Fault::Close  ? " close"
                                                          : " reader gone"));
      dir.write("dorvel.cfg", c.font ? font_cfg() : empty_cfg());
      std::vector<const char*> argv{"kalvero"};
      for (const std::string& a : args) argv.push_back(a.c_str());
      StringSink out, err;
      if (fault == Fault::Writes) out.fail_writes();
      if (fault == Fault::Close) out.fail_close();
      if (fault == Fault::ReaderGone) out.fail_writes({"Broken pipe", true});
      DirFileSystem files(d);
      const int status = run_program(static_cast<int>(argv.size()), argv.data(), files, out, err);
      EXPECT_EQ(status, fault == Fault::None ? c.status : 3);
      std::string said;
      if (fault == Fault::Writes || fault == Fault::Close) said = "No space left on device";
      if (fault == Fault::ReaderGone) said = "Broken pipe";
      std::string line;
      if (!said.empty() && c.deletes) line = "KALVERO: cannot write the output (" + said + "); the deletion was made.\n";
      if (!said.empty() && !c.deletes && fault != Fault::ReaderGone) line = "KALVERO: cannot write the output: " + said + "\n";
      EXPECT_EQ(err.text, expand(c.err, d) + line);
      if (fault == Fault::None || fault == Fault::Close) {
        EXPECT_EQ(out.text.rfind(kBanner, 0), 0u);
      }
    }
  }
}

// --version prints its one line on standard output whatever else the line
// holds: no banner, no error, no /o file created, no file read.
TEST(DriverLongOptions, VersionWhateverTheLine) {
  const std::vector<std::vector<std::string>> lines = {
      {"--version"},
      {"/s", "/g", "Fnt", "--version"},
      {"/x", "/o", "@/out.txt", "--version"},
      {"--help", "--version", "/?"},
      {"/l", "@/none.cfg", "--version"},
      {"/o", "--version"},
  };
  TempDir dir;
  const std::string d = real_dir(dir);
  for (const std::vector<std::string>& line : lines) {
    for (Runner r : kRunners) {
      const std::vector<std::string> args = expand_all(line, d);
      SCOPED_TRACE(std::string(runner_name(r)) + " " + join(args));
      const RunResult res = run(r, args, d);
      EXPECT_EQ(res.out, "KALVERO 1.0\n");
      EXPECT_EQ(res.err, "");
      EXPECT_EQ(res.status, 0);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a run created a file";

  StringSink out, err;
  out.fail_writes();
  const char* argv[] = {"kalvero", "--version"};
  DirFileSystem files(d, true);
  EXPECT_EQ(run_program(2, argv, files, out, err), 3);
  EXPECT_TRUE(files.opened.empty());
}

// With /j, --version writes its document on standard output instead,
// whatever else the line holds: no /o file is checked or created.
TEST(DriverLongOptions, VersionDocumentWhateverTheLine) {
  const std::string document =
      "{\"schema\":\"kalvero/1\",\"program\":{\"name\":\"KALVERO\",\"version\":\"1.0\"},\"command\":\"version\","
      "\"file\":null,\"result\":{\"outcome\":\"ok\",\"exit\":0}}\n";
  TempDir dir;
  const std::string d = real_dir(dir);
  const std::vector<std::uint8_t> cfg = font_cfg();
  dir.write("dorvel.cfg", cfg);
  const std::vector<std::vector<std::string>> lines = {
      {"/j", "--version"},
      {"--version", "-J"},
      {"/j", "/l", "--version", "/o", "@/out.txt"},
      // Not even the configuration file named as the /o file is refused.
      {"/j", "/s", "/o", "@/dorvel.cfg", "--version"},
      {"/x", "/j", "--help", "--version", "@/none.cfg", "@/other.cfg"},
  };
  for (const std::vector<std::string>& line : lines) {
    for (Runner r : kRunners) {
      const std::vector<std::string> args = expand_all(line, d);
      SCOPED_TRACE(std::string(runner_name(r)) + " " + join(args));
      const RunResult res = run(r, args, d);
      EXPECT_EQ(res.out, document);
      EXPECT_EQ(res.err, "");
      EXPECT_EQ(res.status, 0);
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
  EXPECT_EQ(test::read_file(d + "/dorvel.cfg"), cfg);
}

// A /g or /t value that names nothing keeps its error line and status; the
// closest names follow on standard error, only when the error shown is that
// value's.
TEST(DriverErrors, ClosestNamesOnStandardError) {
  const struct {
    std::vector<std::string> args;
    std::string line;
    std::string err;
  } cases[] = {
      {{"/s", "/g", "Options", "/t", "Fnt"}, "ERROR: Invalid command line argument: Fnt.\n",
       "KALVERO: did you mean \"Font\"?\n"},
      {{"/d", "/t", "Fnt", "/g", "Options"}, "ERROR: Invalid command line argument: Fnt.\n",
       "KALVERO: did you mean \"Font\"?\n"},
      {{"/s", "/g", "Mailbx", "/t", "Font"}, "ERROR: Invalid command line argument: Mailbx.\n",
       "KALVERO: did you mean \"Mailbox\"?\n"},
      {{"/s", "/g", "Options", "/t", "Last Run Rule Tate"}, "ERROR: Invalid command line argument: Last Run Rule Tate.\n",
       "KALVERO: did you mean \"Last Run Rule Date\"?\nKALVERO: did you mean \"Last Run Rule Time\"?\n"},
      {{"/s", "/g", "Mailbox", "/t", "Fnt"}, "ERROR: Invalid command line argument: Fnt.\n", ""},
      {{"/s", "/g", "Xyzzy"}, "ERROR: Invalid command line argument: Xyzzy.\n", ""},
      // A number out of range is no name that comes close to any.
      {{"/s", "/g", "Options", "/t", "200"}, "ERROR: Invalid command line argument: 200.\n", ""},
      // An error of the /o walk is the one shown: no names for the other.
      {{"/s", "/g", "Mailbx", "/oops"}, "ERROR: Invalid command line argument: /oops.\n", ""},
  };
  TempDir dir;
  const std::string d = real_dir(dir);
  for (const auto& c : cases) {
    for (Runner r : kRunners) {
      SCOPED_TRACE(std::string(runner_name(r)) + " " + join(c.args));
      const RunResult res = run(r, c.args, d);
      EXPECT_EQ(res.out, kBanner + c.line);
      EXPECT_EQ(res.err, c.err);
      EXPECT_EQ(res.status, 2);
    }
  }

  // With /o the error line goes to the file and to the screen, followed by
  // the names.
  const RunResult res = test::run_binary({"/s", "/g", "Options", "/t", "fnt", "/o", "out.txt"}, d);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, "ERROR: Invalid command line argument: fnt.\nKALVERO: did you mean \"Font\"?\n");
  EXPECT_EQ(res.status, 2);
  EXPECT_EQ(test::read_text_file(d + "/out.txt"), kBanner + "ERROR: Invalid command line argument: fnt.\n");
}

}  // namespace
}  // namespace kalvero
