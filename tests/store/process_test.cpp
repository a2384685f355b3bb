// Real processes: a deletion, and plans of other kinds written through the
// applier (by kalvero_apply_plan), killed at each of their write, fsync,
// unlink and ftruncate system calls (by strace's fault injection), a
// roll-back killed in turn, two writes at once, and readers during a
// deletion.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/legacy_journal.h"
#include "support/plans.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::Fixture;
using test::run_binary;
using test::RunResult;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell script; its exit status, or -1 when it did not exit.
int sh(const std::string& script) {
  const int raw = std::system(script.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool have_strace() { return sh("command -v strace >/dev/null 2>&1") == 0; }

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 5 * i);
  return v;
}

Fixture small_file(bool deleted_before) {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(60, 0x01)});  // Options, Font
  f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x41)});  // Mailbox, Generic Window Position
  f.record({.table = 3, .slot = 8, .data = bytes_of(12, 0x81)});  // Mobile Mailbox, Generic Pane Info
  if (deleted_before) f.record({.table = 0, .slot = 7, .data = bytes_of(40, 0xA1), .status = 0xFFFF, .in_slot = false});
  return f;
}

// Problems /r mends in one plan of several kinds: the header's record
// count, a prev link (a record header's words) and an orphan whose empty
// slot gets it back (its table).
Fixture damaged_file() {
  Fixture f = small_file(true);
  f.record({.table = 1, .slot = 6, .data = bytes_of(33, 0x11), .in_slot = false});
  f.record({.table = 2, .slot = 2, .data = bytes_of(10, 0x21), .prev = 4000});
  f.edit_header([](FileHeader& h) { h.record_count = 2; });
  return f;
}

// A write: a deletion by /d of the record of `group` and `type`, or, with
// no group, the plan of `kind` through the applier.
struct Target {
  const char* name;
  bool deleted_before;
  const char* group;
  const char* type;
  test::PlanKind kind = test::PlanKind::Deletion;
  const char* mode = "/d";  // or /u, a restore of the record deleted before; or /r of damaged_file()
  bool damaged = false;
  int status = 0;  // of the write left alone
};

Fixture target_file(const Target& t) { return t.damaged ? damaged_file() : small_file(t.deleted_before); }

const Target kTargets[] = {
    {"ViewRecord", false, "Mailbox", "Generic Window Position"},
    {"MobileRecordAfterADeletion", true, "Mobile Mailbox", "Generic Pane Info"},
    {"PlanOfTwoDeletions", true, nullptr, nullptr, test::PlanKind::TwoDeletions},
    {"PlanOfOneTable", false, nullptr, nullptr, test::PlanKind::OneTable},
    {"PlanThatGrowsTheFile", false, nullptr, nullptr, test::PlanKind::TableAppended},
    {"RestoreOfTheRecordDeletedBefore", true, "Options", "Message Option", test::PlanKind::Deletion, "/u"},
    {"RepairOfSeveralProblems", true, "Options", "Font", test::PlanKind::Deletion, "/r", true, 1},
};

const char* const kCalls[] = {"write", "fsync", "unlink", "ftruncate"};

// strace in front of a run; leak checking (of a sanitizer build) does not
// work under ptrace.
const std::string kStrace = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null ";

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // .ci/run installs strace; elsewhere these tests need it installed.
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  }
  std::vector<std::uint8_t> file() const { return test::read_file(path); }
  bool journal_left() const { return std::filesystem::exists(path + "-journal"); }
  void put(const std::vector<std::uint8_t>& bytes) {
    dir.write("dorvel.cfg", bytes);
    std::filesystem::remove(path + "-journal");
  }
  std::string kalvero(const std::vector<std::string>& args) const {
    std::string cmd = quote(KALVERO_BINARY);
    for (const std::string& a : args) cmd += " " + quote(a);
    return cmd;
  }
  // The command line of the target's write.
  std::string writer(const Target& t) const {
    if (t.group != nullptr) return kalvero(delete_args(t));
    return quote(KALVERO_APPLY_PLAN) + " " + test::plan_kind_name(t.kind) + " dorvel.cfg";
  }
  // Runs the command in the directory; its exit status.
  int run_in_dir(const std::string& command) const {
    return sh("cd " + quote(dir.path().string()) + " && " + command + " >/dev/null 2>&1");
  }
  // Runs the command under strace, killed at the n-th call of `call`; true
  // when it was killed (when it makes fewer calls, it runs to its end).
  bool killed_at(const std::string& call, int n, const std::string& command) const {
    const int status = run_in_dir(kStrace + "-e trace=" + call + " -e inject=" + call +
                                  ":signal=KILL:when=" + std::to_string(n) + " " + command);
    return status == -1 || status == 128 + 9;
  }
  // Runs the command under strace and gives the number, among its write
  // calls, of its first write of `size` bytes (a sanitizer build makes
  // writes of its own, so the number is looked up rather than known).
  int write_number(const std::string& command, std::size_t size) const {
    const std::string trace = (dir.path() / "trace.txt").string();
    run_in_dir(kStrace + "-o " + quote(trace) + " -e trace=write " + command);
    const std::string text = test::read_text_file(trace);
    const std::string wanted = ", " + std::to_string(size) + ") = " + std::to_string(size);
    int n = 0;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (line.find("write(") == std::string::npos) continue;
      ++n;
      if (line.find(wanted) != std::string::npos) return n;
    }
    ADD_FAILURE() << "no write of " << size << " bytes in\n" << text;
    return 0;
  }
  std::vector<std::string> delete_args(const Target& t) const { return {t.mode, "/g", t.group, "/t", t.type, "dorvel.cfg"}; }

  test::TempDir dir;
  std::string path = (dir.path() / "dorvel.cfg").string();
};

TEST_F(ProcessTest, AWriteKilledAtAnyWriteSyncUnlinkOrTruncateEndsOriginalOrDone) {
  int kills = 0;
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    const std::vector<std::uint8_t> original = target_file(t).build();
    put(original);
    ASSERT_EQ(run_in_dir(writer(t)), t.status);
    const std::vector<std::uint8_t> done = file();
    ASSERT_NE(done, original);
    for (const char* call : kCalls) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
        put(original);
        const bool killed = killed_at(call, n, writer(t));
        const RunResult next = run_binary({"/l", "dorvel.cfg"}, dir.path().string());
        EXPECT_EQ(next.status, 0);
        const std::vector<std::uint8_t> now = file();
        EXPECT_TRUE(now == original || now == done);
        EXPECT_FALSE(journal_left());
        if (!killed) break;
        ++kills;
        ASSERT_LT(n, 50);
      }
    }
  }
  std::printf("[ figures  ] %d kill points of %zu writes\n", kills, std::size(kTargets));
  EXPECT_GE(kills, 2 * 9);  // each deletion has at least five writes, four fsyncs, one unlink
}

TEST_F(ProcessTest, ARollBackKilledAtAnyCallIsFinishedByTheRunAfter) {
  struct Left {
    std::string name;
    std::vector<std::uint8_t> original, half, journal;
  };
  std::vector<Left> lefts;
  for (const Target& t : kTargets) {
    if (t.kind == test::PlanKind::OneTable) continue;  // it writes no header
    Left l{t.name, target_file(t).build(), {}, {}};
    // Killed at its header write, the write leaves the file half-changed:
    // the table written, the header not.
    put(l.original);
    const int header_write = write_number(writer(t), 116);
    put(l.original);
    ASSERT_TRUE(killed_at("write", header_write, writer(t))) << t.name;
    l.half = file();
    l.journal = test::read_file(path + "-journal");
    ASSERT_NE(l.half, l.original) << t.name;
    lefts.push_back(std::move(l));
  }
  // Version 1.0's deletion of a record in a table the file lacked, killed
  // after it appended the table empty: the roll-back cuts the file short.
  const test::AppendedTable appended = test::appended_table(small_file(false).build(), 5);
  lefts.push_back({"TableAppendedByVersion1", small_file(false).build(), appended.half, appended.journal});

  int kills = 0;
  for (const Left& l : lefts) {
    SCOPED_TRACE(l.name);
    const std::vector<std::uint8_t>& original = l.original;
    const std::vector<std::uint8_t>& half = l.half;
    const std::vector<std::uint8_t>& journal = l.journal;
    for (const char* call : kCalls) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string("roll-back killed at ") + call + " " + std::to_string(n));
        dir.write("dorvel.cfg", half);
        dir.write("dorvel.cfg-journal", journal);
        const bool killed = killed_at(call, n, kalvero({"/l", "dorvel.cfg"}));
        const RunResult next = run_binary({"/l", "dorvel.cfg"}, dir.path().string());
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(file(), original);
        EXPECT_FALSE(journal_left());
        if (!killed) break;
        ++kills;
        ASSERT_LT(n, 50);
      }
    }
  }
  std::printf("[ figures  ] %d kill points of a roll-back\n", kills);
}

// A repair over several damaged files, its report in an /o file, sent
// SIGINT, SIGTERM or SIGHUP at each of its write, fsync and unlink calls:
// every file is as it was or repaired, no journal is left, and the report
// and standard error name as many files as were changed. A check sent a
// signal ends at once, as it always has.
TEST_F(ProcessTest, ARepairOverSeveralFilesSignalledAtAnyCallNamesEveryFileItChanged) {
  const std::vector<std::uint8_t> original = damaged_file().build();
  const std::vector<std::string> names = {"a.cfg", "b.cfg", "c.cfg"};
  const auto put_all = [&] {
    for (const std::string& name : names) {
      dir.write(name, original);
      std::filesystem::remove(dir.path() / (name + "-journal"));
    }
  };
  std::string command = kalvero({"/r", "/o", "out.txt", "a.cfg", "b.cfg", "c.cfg"});
  const std::string to_files = " >/dev/null 2>err.txt";
  const auto in_dir = [&](const std::string& c) { return sh("cd " + quote(dir.path().string()) + " && " + c); };
  put_all();
  ASSERT_EQ(in_dir(command + to_files), 1);
  const std::vector<std::uint8_t> done = test::read_file((dir.path() / "a.cfg").string());
  ASSERT_NE(done, original);
  const struct {
    const char* name;
    int number;
  } signals[] = {{"INT", 2}, {"TERM", 15}, {"HUP", 1}};
  int interrupts = 0;
  for (const char* call : {"write", "fsync", "unlink"}) {
    for (int n = 1;; ++n) {
      const auto& sig = signals[n % 3];
      SCOPED_TRACE(std::string("SIG") + sig.name + " at " + call + " " + std::to_string(n));
      put_all();
      const int status = in_dir(kStrace + "-e trace=" + call + " -e inject=" + call + ":signal=" + sig.name +
                                ":when=" + std::to_string(n) + " " + command + to_files);
      std::size_t changed = 0;
      for (const std::string& name : names) {
        const std::vector<std::uint8_t> now = test::read_file((dir.path() / name).string());
        EXPECT_TRUE(now == original || now == done) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / (name + "-journal"))) << name;
        changed += now == done ? 1 : 0;
      }
      const std::string report = test::read_text_file((dir.path() / "out.txt").string());
      const std::string err = test::read_text_file((dir.path() / "err.txt").string());
      if (status != 128 + sig.number) {
        // The signal came after the run's last such call, or not at all.
        EXPECT_EQ(status, 1);
        EXPECT_EQ(changed, names.size());
        break;
      }
      if (err.find("KALVERO: interrupted") == std::string::npos) {
        // A call before the run began or after it ended (a sanitizer
        // build's own): the signal's default ended the process.
        EXPECT_TRUE(changed == 0 || (changed == names.size() && report.find("file(s):") != std::string::npos))
            << report;
        ASSERT_LT(n, 400);
        continue;
      }
      ++interrupts;
      EXPECT_EQ(err, "KALVERO: interrupted; " + std::to_string(changed) + " file(s) changed, the rest untouched.\n");
      std::size_t named = 0;
      for (std::size_t at = report.find("Repairing: "); at != std::string::npos; at = report.find("Repairing: ", at + 1)) {
        ++named;
      }
      EXPECT_EQ(named, changed) << report;
      EXPECT_EQ(report.find("file(s):"), std::string::npos) << report;
      ASSERT_LT(n, 400);
    }
  }
  std::printf("[ figures  ] %d interrupts of a repair of three files\n", interrupts);
  EXPECT_GE(interrupts, 3 * 4);

  put_all();
  const int checked = in_dir(kStrace + "-e trace=write -e inject=write:signal=INT:when=1 " +
                             kalvero({"/c", "a.cfg", "b.cfg"}) + to_files);
  EXPECT_EQ(checked, 130);
  EXPECT_EQ(test::read_text_file((dir.path() / "err.txt").string()), "");
}

// A listing that finds a half-changed file rolls it back under the
// exclusive lock; a SIGINT at any write of the roll-back ends the run only
// once the roll-back is done: the file is as it was, with no journal,
// before any other run.
TEST_F(ProcessTest, ASignalToAReaderFinishesTheRollBackItBegan) {
  const Target& t = kTargets[0];
  const std::vector<std::uint8_t> original = target_file(t).build();
  put(original);
  const int header_write = write_number(writer(t), 116);
  put(original);
  ASSERT_TRUE(killed_at("write", header_write, writer(t)));
  const std::vector<std::uint8_t> half = file();
  const std::vector<std::uint8_t> journal = test::read_file(path + "-journal");
  ASSERT_NE(half, original);
  int signalled = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("SIGINT at write " + std::to_string(n));
    dir.write("dorvel.cfg", half);
    dir.write("dorvel.cfg-journal", journal);
    const int status = run_in_dir(kStrace + "-e trace=write -e inject=write:signal=INT:when=" + std::to_string(n) +
                                  " " + kalvero({"/l", "dorvel.cfg"}));
    // Rolled back, or (a signal before the run, in a sanitizer build) not
    // begun: never begun and cut off.
    const bool rolled_back = file() == original && !journal_left();
    EXPECT_TRUE(rolled_back || (file() == half && journal_left()));
    if (status != 130) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(rolled_back);
      break;
    }
    signalled += rolled_back ? 1 : 0;
    ASSERT_LT(n, 50);
  }
  EXPECT_GE(signalled, 2);
}

TEST_F(ProcessTest, TwoWritesAtOnceBothStand) {
  struct Race {
    Target a, b;
  };
  const Target options = {"Options", false, "Options", "Font"};
  const Target mobile = {"Mobile", false, "Mobile Mailbox", "Generic Pane Info"};
  const Target grows = {"TableAppended", false, nullptr, nullptr, test::PlanKind::TableAppended};
  const Race races[] = {
      {options, mobile},
      {options, grows},
      {{"TwoDeletions", false, nullptr, nullptr, test::PlanKind::TwoDeletions},
       {"OneTable", false, nullptr, nullptr, test::PlanKind::OneTable}},
  };
  const std::vector<std::uint8_t> original = small_file(false).build();
  const std::string cd = "cd " + quote(dir.path().string()) + " || exit 9; ";
  const int rounds = 12;
  for (const Race& race : races) {
    SCOPED_TRACE(std::string(race.a.name) + " and " + race.b.name);
    const std::string a = writer(race.a), b = writer(race.b);
    // The two orders, one after the other (two deletions give two files:
    // first_deleted names whichever came first).
    put(original);
    ASSERT_EQ(run_in_dir(a), 0);
    ASSERT_EQ(run_in_dir(b), 0);
    const std::vector<std::uint8_t> ab = file();
    put(original);
    ASSERT_EQ(run_in_dir(b), 0);
    ASSERT_EQ(run_in_dir(a), 0);
    const std::vector<std::uint8_t> ba = file();
    if (race.b.group != nullptr) { ASSERT_NE(ab, ba); }

    // The first round holds the first write inside its lock for half a
    // second (strace delays its table write), so the second surely waits.
    put(original);
    const std::string slow = kStrace + "-e trace=write -e inject=write:delay_enter=500000:when=" +
                             std::to_string(write_number(a, 776)) + " ";
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      put(original);
      const std::string first = (round == 0 ? slow : "") + a;
      ASSERT_EQ(sh(cd + "{ " + first + " >a.out 2>&1; echo $? >a.rc; } & { " + b +
                   " >b.out 2>&1; echo $? >b.rc; } & wait"),
                0);
      const auto text = [&](const char* name) { return test::read_text_file((dir.path() / name).string()); };
      EXPECT_EQ(text("a.rc"), "0\n") << text("a.out");
      EXPECT_EQ(text("b.rc"), "0\n") << text("b.out");
      if (race.a.group != nullptr) { EXPECT_NE(text("a.out").find("deleted.\n"), std::string::npos); }
      if (race.b.group != nullptr) { EXPECT_NE(text("b.out").find("deleted.\n"), std::string::npos); }
      const std::vector<std::uint8_t> now = file();
      EXPECT_TRUE(now == ab || now == ba);
      EXPECT_FALSE(journal_left());
    }
  }
  std::printf("[ figures  ] %d races of two writes (%zu pairs)\n", rounds * static_cast<int>(std::size(races)),
              std::size(races));
}

// A restore, or a repair of several problems, and a deletion of another
// record at once: both stand, in either order, the first held inside its
// lock in the first round.
TEST_F(ProcessTest, ARestoreOrARepairRacedAgainstADeletionBothStand) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> original;
    std::vector<std::string> first;
    const char* first_says;
    int first_status;  // whichever runs first
  } races[] = {
      {"Restore", small_file(true).build(), {"/u", "/g", "Options", "/t", "Message Option", "dorvel.cfg"},
       "restored from offset", 0},
      {"Repair", damaged_file().build(), {"/r", "dorvel.cfg"}, "repaired, 0 left.", 1},
  };
  const std::vector<std::string> d = {"/d", "/g", "Mailbox", "/t", "Generic Window Position", "dorvel.cfg"};
  const std::string cd = "cd " + quote(dir.path().string()) + " || exit 9; ";
  const int rounds = 6;
  for (const auto& race : races) {
    SCOPED_TRACE(race.name);
    const std::vector<std::string>& u = race.first;
    std::vector<std::vector<std::uint8_t>> orders;
    for (const auto* first : {&u, &d}) {
      put(race.original);
      run_binary(*first, dir.path().string());
      run_binary(first == &u ? d : u, dir.path().string());
      orders.push_back(file());
      ASSERT_NE(orders.back(), race.original);
    }
    put(race.original);
    const std::string slow = kStrace + "-e trace=write -e inject=write:delay_enter=500000:when=" +
                             std::to_string(write_number(kalvero(u), 776)) + " ";
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      put(race.original);
      ASSERT_EQ(sh(cd + "{ " + (round == 0 ? slow : "") + kalvero(u) + " >u.out 2>&1; echo $? >u.rc; } & { " +
                   kalvero(d) + " >d.out 2>&1; echo $? >d.rc; } & wait"),
                0);
      const auto text = [&](const char* name) { return test::read_text_file((dir.path() / name).string()); };
      EXPECT_EQ(text("u.rc"), std::to_string(race.first_status) + "\n") << text("u.out");
      EXPECT_EQ(text("d.rc"), "0\n") << text("d.out");
      EXPECT_NE(text("u.out").find(race.first_says), std::string::npos) << text("u.out");
      const std::vector<std::uint8_t> now = file();
      EXPECT_TRUE(now == orders[0] || now == orders[1]);
      EXPECT_EQ(run_binary({"/c", "dorvel.cfg"}, dir.path().string()).status, 0);
      EXPECT_FALSE(journal_left());
    }
  }
  std::printf("[ figures  ] %d races of a restore or a repair against a deletion\n",
              rounds * static_cast<int>(std::size(races)));
}

TEST_F(ProcessTest, AReaderDuringADeletionSeesTheFileBeforeOrAfter) {
  const std::vector<std::uint8_t> original = small_file(true).build();
  const std::vector<std::string> del = {"/d", "/g", "Mailbox", "/t", "Generic Window Position", "dorvel.cfg"};
  put(original);
  const std::string before = run_binary({"/s", "dorvel.cfg"}, dir.path().string()).out;
  run_binary(del, dir.path().string());
  const std::vector<std::uint8_t> done = file();
  const std::string after = run_binary({"/s", "dorvel.cfg"}, dir.path().string()).out;
  put(original);
  const int table_write = write_number(kalvero(del), 776);
  put(original);

  // The deletion stops for a second before its table write, with its
  // status word written: the file is half-changed on disk all that time.
  // Readers start in that second; a copy made then shows the half state.
  const int readers = 4;
  std::string script = "cd " + quote(dir.path().string()) +
                       " || exit 9; { " + kStrace + "-e trace=write -e inject=write:delay_enter=1000000:when=" +
                       std::to_string(table_write) + " " +
                       kalvero(del) + " >d.out 2>&1; } & sleep 0.4; cp dorvel.cfg mid.cfg;";
  for (int i = 0; i < readers; ++i) script += " " + kalvero({"/s", "dorvel.cfg"}) + " >r" + std::to_string(i) + ".out 2>&1 &";
  script += " wait";
  ASSERT_EQ(sh(script), 0);
  const std::vector<std::uint8_t> mid = test::read_file((dir.path() / "mid.cfg").string());
  EXPECT_NE(mid, original);  // the window was real
  EXPECT_NE(mid, done);
  for (int i = 0; i < readers; ++i) {
    const std::string seen = test::read_text_file((dir.path() / ("r" + std::to_string(i) + ".out")).string());
    EXPECT_TRUE(seen == before || seen == after) << "reader " << i;
  }
  EXPECT_EQ(file(), done);
  std::printf("[ figures  ] %d readers during a deletion\n", readers);
}

}  // namespace
}  // namespace kalvero
