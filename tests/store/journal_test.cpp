// A write cut off at any moment, and what the next run makes of it: every
// stop point of a deletion, and of plans of other kinds written through the
// applier, with the writes since the last sync kept, dropped or torn, and a
// roll-back cut off in turn; journals that are cut short, damaged, planted,
// breaking the plan rules or no journal at all, in both versions; the lock;
// a roll-back that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "format/format.h"
#include "report/messages.h"
#include "store/journal.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/legacy_journal.h"
#include "support/plans.h"
#include "support/report_text.h"
#include "support/run.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvero {
namespace {

using test::FaultyFileSystem;
using test::Fixture;
using test::Loss;
using test::run_in_process;
using test::RunResult;

using test::kBanner;
constexpr Loss kLosses[] = {Loss::Kept, Loss::Dropped, Loss::Torn, Loss::Reordered};

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 7 * i);
  return v;
}

// An Options record, a view record and a mobile record; no table 5.
Fixture small_file() {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(60, 0x01)});  // Options, Font
  f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x41)});  // Mailbox, Generic Window Position
  f.record({.table = 3, .slot = 8, .data = bytes_of(12, 0x81)});  // Mobile Mailbox, Generic Pane Info
  return f;
}

// The same with a record deleted earlier: first_deleted is not 0.
Fixture small_file_after_a_deletion() {
  Fixture f = small_file();
  f.record({.table = 0, .slot = 7, .data = bytes_of(40, 0xA1), .status = 0xFFFF, .in_slot = false});
  return f;
}

// A write: a deletion by /d of the record of `group` and `type`, or, with
// no group, the plan of `kind` through the applier.
struct Scenario {
  const char* name;
  Fixture (*fixture)();
  const char* group;
  const char* type;
  test::PlanKind kind = test::PlanKind::Deletion;
  const char* mode = "/d";  // or /u, a restore of the record deleted earlier
};

const Scenario kScenarios[] = {
    {"OptionsRecord", small_file, "Options", "Font"},
    {"ViewRecord", small_file, "Mailbox", "Generic Window Position"},
    {"MobileRecordAfterADeletion", small_file_after_a_deletion, "Mobile Mailbox", "Generic Pane Info"},
    {"ViewRecordAfterADeletion", small_file_after_a_deletion, "Mailbox", "Generic Window Position"},
    {"PlanOfTwoDeletions", small_file, nullptr, nullptr, test::PlanKind::TwoDeletions},
    {"PlanOfTwoDeletionsAfterADeletion", small_file_after_a_deletion, nullptr, nullptr, test::PlanKind::TwoDeletions},
    {"PlanOfOneTable", small_file, nullptr, nullptr, test::PlanKind::OneTable},
    {"PlanThatGrowsTheFile", small_file_after_a_deletion, nullptr, nullptr, test::PlanKind::TableAppended},
    {"RestoreOfTheRecordDeleted", small_file_after_a_deletion, "Options", "Message Option", test::PlanKind::Deletion, "/u"},
};
constexpr std::size_t kTwoDeletions = 4;

// The 1-based number of the k-th event that reads `text`.
std::size_t event_number(const std::vector<test::FileEvent>& events, const std::string& text, int k = 1) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].describe() == text && --k == 0) return i + 1;
  }
  ADD_FAILURE() << "no event " << text;
  return 0;
}

// The 1-based number of the first write of `size` bytes, at any offset.
std::size_t first_write_of(const std::vector<test::FileEvent>& events, std::size_t size) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].op == test::FileOp::Write && events[i].size == size) return i + 1;
  }
  ADD_FAILURE() << "no write of " << size << " bytes";
  return 0;
}

class JournalTest : public ::testing::Test {
 public:
  std::vector<std::uint8_t> file() const { return test::read_file(path); }
  bool journal_left() const { return std::filesystem::exists(journal); }
  void put(const std::vector<std::uint8_t>& bytes) {
    dir.write("dorvel.cfg", bytes);
    std::filesystem::remove(journal);
  }
  std::vector<std::string> delete_args(const Scenario& s) const { return {s.mode, "/g", s.group, "/t", s.type, path}; }
  // Makes the scenario's write on `fs`.
  void write(const Scenario& s, FaultyFileSystem& fs) const {
    if (s.group != nullptr) {
      run_in_process(delete_args(s), &fs);
    } else {
      test::apply_plan_of_kind(fs, path, s.kind);
    }
  }

  // The scenario's file, written; its deleted form and the events of an
  // undisturbed deletion.
  void prepare(const Scenario& s) {
    original = s.fixture().build();
    put(original);
    FaultyFileSystem fs;
    write(s, fs);
    events = fs.events();
    done = file();
    ASSERT_NE(done, original);
    ASSERT_FALSE(journal_left());
    put(original);
  }

  // Cuts the write off right after it wrote its first table in place (torn,
  // when that is its last write): the file half-changed, its journal beside
  // it.
  void cut_off_after_the_table(const Scenario& s) {
    put(original);
    FaultyFileSystem fs;
    const std::size_t table = first_write_of(events, 776);
    const bool last = std::none_of(events.begin() + static_cast<std::ptrdiff_t>(table), events.end(),
                                   [](const test::FileEvent& e) { return e.op == test::FileOp::Write; });
    fs.stop_after(table, last ? Loss::Torn : Loss::Kept);
    write(s, fs);
    fs.settle();
    half = file();
    journal_bytes = test::read_file(journal);
    ASSERT_NE(half, original);
    ASSERT_NE(half, done);
    ASSERT_FALSE(journal_bytes.empty());
  }

  // Cuts the roll-back of `half` beside `journal_bytes` off at each of its
  // steps with each loss: the run after restores `original`. Gives the
  // number of roll-backs cut off.
  std::size_t roll_back_cut_off_anywhere() {
    // The events of an undisturbed roll-back by /l.
    dir.write("dorvel.cfg-journal", journal_bytes);
    dir.write("dorvel.cfg", half);
    FaultyFileSystem counter;
    const RunResult first = run_in_process({"/l", path}, &counter);
    EXPECT_EQ(first.err, restored_line(journal_bytes));
    EXPECT_EQ(file(), original);
    const std::size_t steps = counter.total();
    std::size_t runs = 0;
    for (std::size_t m = 1; m <= steps; ++m) {
      for (Loss loss : kLosses) {
        SCOPED_TRACE("roll-back stopped after " + std::to_string(m) + " (" + counter.events()[m - 1].describe() +
                     "), " + loss_name(loss));
        dir.write("dorvel.cfg", half);
        dir.write("dorvel.cfg-journal", journal_bytes);
        FaultyFileSystem fs;
        fs.stop_after(m, loss);
        run_in_process({"/l", path}, &fs);
        fs.settle();
        const RunResult next = run_in_process({"/l", path});
        EXPECT_EQ(file(), original);
        EXPECT_FALSE(journal_left());
        EXPECT_EQ(next.status, 0);
        ++runs;
      }
    }
    return runs;
  }

  // The line a run says when it rolls back the journal `bytes`, which
  // names the change by the operation the journal records.
  std::string restored_line(const std::vector<std::uint8_t>& bytes) const {
    Journal j;
    parse_journal(bytes.data(), bytes.size(), &j);
    return "Restored " + path + " from an interrupted " + interrupted_change(journal_operation(j)) + ".\n";
  }

  test::TempDir dir;
  std::string path = (dir.path() / "dorvel.cfg").string();
  std::string journal = path + "-journal";
  std::vector<std::uint8_t> original, done, half, journal_bytes;
  std::vector<test::FileEvent> events;
};

// --- Crashes --------------------------------------------------------------

TEST_F(JournalTest, EveryStopPointAndLossEndsOriginalOrDeletedAfterTheNextRun) {
  std::size_t runs = 0;
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    prepare(s);
    // Up to the journal's directory entry being durable, nothing of the file
    // is written; from the durable removal of the journal on, it stands.
    const std::size_t journal_durable = event_number(events, "sync_dir dorvel.cfg-journal");
    const std::size_t committed = event_number(events, "sync_dir dorvel.cfg-journal", 2);
    for (std::size_t n = 1; n <= events.size(); ++n) {
      for (Loss loss : kLosses) {
        SCOPED_TRACE("stop after " + std::to_string(n) + " (" + events[n - 1].describe() + "), " + loss_name(loss));
        put(original);
        FaultyFileSystem fs;
        fs.stop_after(n, loss);
        write(s, fs);
        fs.settle();
        const std::vector<std::uint8_t> left = journal_left() ? test::read_file(journal) : std::vector<std::uint8_t>{};
        const RunResult next = run_in_process({"/l", path});
        const std::vector<std::uint8_t> now = file();
        EXPECT_TRUE(now == original || now == done);
        EXPECT_FALSE(journal_left());
        EXPECT_EQ(next.status, 0);
        if (n <= journal_durable) { EXPECT_EQ(now, original); }
        if (n >= committed) { EXPECT_EQ(now, done); }
        if (!next.err.empty()) { EXPECT_EQ(next.err, restored_line(left)); }
        ++runs;
      }
    }
  }
  std::printf("[ figures  ] %zu simulated crashes (stop points x 4 losses over %zu writes)\n", runs,
              std::size(kScenarios));
}

// Each operation of a write failing in turn (a device that gives up once):
// the write puts back what it wrote, or leaves its journal for the next run,
// and a write that grew the file gives it its old size again.
TEST_F(JournalTest, EachOperationFailingInTurnLeavesTheFileAsItWasOrDone) {
  std::size_t runs = 0;
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    prepare(s);
    for (std::size_t n = 1; n <= events.size(); ++n) {
      SCOPED_TRACE("operation " + std::to_string(n) + " (" + events[n - 1].describe() + ") failing");
      put(original);
      FaultyFileSystem fs;
      fs.fail_nth(n);
      write(s, fs);
      const std::vector<std::uint8_t> now = file();
      if (!journal_left()) { EXPECT_TRUE(now == original || now == done); }
      const RunResult next = run_in_process({"/l", path});
      EXPECT_EQ(next.status, 0);
      EXPECT_TRUE(file() == original || file() == done);
      EXPECT_FALSE(journal_left());
      ++runs;
    }
  }
  std::printf("[ figures  ] %zu operations failing in turn\n", runs);
}

TEST_F(JournalTest, ARollBackCutOffIsRolledBackByTheRunAfter) {
  std::size_t runs = 0;
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    prepare(s);
    cut_off_after_the_table(s);
    runs += roll_back_cut_off_anywhere();
  }
  std::printf("[ figures  ] %zu roll-backs cut off\n", runs);
}

// Version 1.0 appended an empty table to a file that lacked the table a
// deletion addressed. Such a journal, left beside the file as it was,
// half-way or done, is still rolled back, even when the roll-back is cut off;
// and no run of today writes one, nor touches the file for it.
TEST_F(JournalTest, AJournalOfATableAppendedByVersion1IsStillRolledBack) {
  original = small_file().build();  // no table 5
  const test::AppendedTable left = test::appended_table(original, 5);
  Journal legacy;
  ASSERT_EQ(parse_journal(left.journal.data(), left.journal.size(), &legacy), JournalState::Complete);
  ASSERT_EQ(legacy.version, JOURNAL_VERSION_1);
  const std::vector<std::uint8_t> before = original;
  for (const std::vector<std::uint8_t>* beside : {&before, &left.half, &left.done}) {
    SCOPED_TRACE(beside->size());
    dir.write("dorvel.cfg", *beside);
    dir.write("dorvel.cfg-journal", left.journal);
    const RunResult r = run_in_process({"/l", path});
    EXPECT_EQ(r.err, "Restored " + path + " from an interrupted deletion.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(file(), original);
    EXPECT_FALSE(journal_left());
  }
  half = left.half;
  journal_bytes = left.journal;
  std::printf("[ figures  ] %zu roll-backs of a table appended cut off\n", roll_back_cut_off_anywhere());

  put(original);
  FaultyFileSystem fs;
  std::unique_ptr<File> f = fs.open(path, OpenMode::ReadWrite);
  ASSERT_TRUE(f);
  fs.reset_counts();
  EXPECT_EQ(write_journaled(fs, path, *f, legacy), JournaledWrite::NotWritten);
  EXPECT_EQ(fs.total(), 0u);
  f->close();
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(journal_left());
}

TEST_F(JournalTest, EveryKindOfRunRollsBackBeforeItsOwnWork) {
  const Scenario& s = kScenarios[1];
  prepare(s);
  cut_off_after_the_table(s);
  const std::string restored = "Restored " + path + " from an interrupted deletion.\n";
  const std::vector<std::vector<std::string>> runs = {
      {"/l", path}, {"/s", path}, {"/s", "/g", "Options", "/t", "Font", path}, {"/c", path}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    dir.write("dorvel.cfg", half);
    dir.write("dorvel.cfg-journal", journal_bytes);
    const RunResult r = run_in_process(args);
    put(original);
    const RunResult clean = run_in_process(args);
    EXPECT_EQ(r.err, restored);
    EXPECT_EQ(r.out, clean.out);  // its report is that of the file as it was
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(file(), original);
  }
  // A deletion first rolls back, then deletes.
  dir.write("dorvel.cfg", half);
  dir.write("dorvel.cfg-journal", journal_bytes);
  const RunResult d = run_in_process(delete_args(s));
  EXPECT_EQ(d.err, restored);
  EXPECT_EQ(d.out, kBanner + "Record ID 4097, group \"Mailbox\", type \"Generic Window Position\" deleted.\n");
  EXPECT_EQ(file(), done);
  EXPECT_FALSE(journal_left());
}

// --- Journals that are not what a deletion left -----------------------------

std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> j) {
  if (j.size() >= 4) put_u32(&j[j.size() - 4], crc32_update(j.data(), j.size() - 4, 0));
  return j;
}

Journal parsed(const std::vector<std::uint8_t>& bytes) {
  Journal j;
  EXPECT_EQ(parse_journal(bytes.data(), bytes.size(), &j), JournalState::Complete);
  return j;
}

enum class Expect {
  Removed,  // a journal cut short: removed; the file is not written
  Kept,     // damaged, planted or not fitting: warned about, kept; nothing written
  Ignored,  // no journal: never read, written or removed; /d refuses
};

struct HostileCase {
  const char* name;
  // Makes the journal to plant from the genuine one (its bytes and parsed
  // form) and the file it is planted beside.
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& genuine, const Journal& j,
                                          const std::vector<std::uint8_t>& file)>
      make;
  Expect expect;
};

// The journal as a run writes it today, and the same as version 1.0 wrote it:
// no operation named.
std::vector<Journal> in_both_versions(const Journal& today) {
  Journal first = today;
  first.version = JOURNAL_VERSION_1;
  first.operation.clear();
  return {today, first};
}

std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& j, std::size_t n) {
  return std::vector<std::uint8_t>(j.begin(), j.begin() + static_cast<std::ptrdiff_t>(std::min(n, j.size())));
}
std::vector<std::uint8_t> with_u32(std::vector<std::uint8_t> j, std::size_t at, std::uint32_t v) {
  put_u32(&j.at(at), v);
  return resealed(std::move(j));
}
std::vector<std::uint8_t> edited(Journal j, const std::function<void(Journal&)>& edit) {
  edit(j);
  return encode_journal(j);
}
JournalRegion& region_of_size(Journal& j, std::size_t n) {
  for (JournalRegion& r : j.regions) {
    if (r.original.size() == n) return r;
  }
  ADD_FAILURE() << "no region of " << n << " bytes";
  return j.regions.front();
}

using Bytes = std::vector<std::uint8_t>;
const HostileCase kHostile[] = {
    {"Empty", [](const Bytes& g, const Journal&, const Bytes&) { return cut(g, 0); }, Expect::Removed},
    {"PartOfTheMagic", [](const Bytes& g, const Journal&, const Bytes&) { return cut(g, 5); }, Expect::Removed},
    {"MagicOnly", [](const Bytes& g, const Journal&, const Bytes&) { return cut(g, 8); }, Expect::Removed},
    {"HeadCut", [](const Bytes& g, const Journal&, const Bytes&) { return cut(g, 20); }, Expect::Removed},
    {"HalfOfIt", [](const Bytes& g, const Journal&, const Bytes&) { return cut(g, g.size() / 2); }, Expect::Removed},
    {"AllButOneByte", [](const Bytes& g, const Journal&, const Bytes&) { return cut(g, g.size() - 1); },
     Expect::Removed},
    {"OneByteTooMany",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       j.push_back(0);
       return j;
     },
     Expect::Kept},
    {"ByteFlipped",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       j[j.size() / 2] ^= 0x01;
       return j;
     },
     Expect::Kept},
    {"LengthPastAnyJournal",
     [](const Bytes& g, const Journal&, const Bytes&) { return with_u32(g, 12, 0xFFFFFFF0u); }, Expect::Kept},
    {"LengthShorterThanItsHead", [](const Bytes& g, const Journal&, const Bytes&) { return with_u32(g, 12, 20); },
     Expect::Kept},
    {"AVersionToCome",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       put_u16(&j[8], JOURNAL_VERSION + 1);
       return resealed(j);
     },
     Expect::Kept},
    {"NoRegions",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       put_u16(&j[10], 0);
       return resealed(j);
     },
     Expect::Kept},
    {"OneRegionMoreCounted",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       put_u16(&j[10], static_cast<std::uint16_t>(get_u16(&j[10]) + 1));
       return resealed(j);
     },
     Expect::Kept},
    {"RegionLengthHuge", [](const Bytes& g, const Journal&, const Bytes&) { return with_u32(g, 36, 0xFFFFFFFFu); },
     Expect::Kept},
    {"RegionLengthZero", [](const Bytes& g, const Journal&, const Bytes&) { return with_u32(g, 36, 0); },
     Expect::Kept},
    // Right checksum, but the file holds neither the original nor the new
    // bytes of a region: something else changed it since.
    {"FileChangedSince",
     [](const Bytes&, const Journal& j, const Bytes&) {
       return edited(j, [](Journal& e) {
         JournalRegion& t = region_of_size(e, 776);
         t.original[300] ^= 0x5A;
         t.updated[300] = t.original[300];
       });
     },
     Expect::Kept},
    {"SizeDiffers",
     [](const Bytes&, const Journal& j, const Bytes&) {
       return edited(j, [](Journal& e) { e.size_before = e.size_after = e.size_before + 1; });
     },
     Expect::Kept},
    // Right checksum and fitting the file, but regions a deletion never
    // writes.
    {"RecordDataRegion",
     [](const Bytes&, const Journal& j, const Bytes& f) {
       return edited(j, [&f](Journal& e) {
         JournalRegion& s = region_of_size(e, 2);
         const std::uint32_t at = s.offset + 14;  // the record's data
         s = {at, Bytes(f.begin() + at, f.begin() + at + 10), Bytes(10, 0xEE)};
       });
     },
     Expect::Kept},
    {"StatusOfARecordNoSlotClears",
     [](const Bytes&, const Journal& j, const Bytes& f) {
       return edited(j, [&f](Journal& e) {
         JournalRegion& s = region_of_size(e, 2);
         s.offset += 20;
         s.original = {f[s.offset], f[s.offset + 1]};
       });
     },
     Expect::Kept},
    {"TableTheHeaderDoesNotName",
     [](const Bytes&, const Journal& j, const Bytes& f) {
       return edited(j, [&f](Journal& e) {
         JournalRegion& t = region_of_size(e, 776);
         t.offset += 2;
         t.original.assign(f.begin() + t.offset, f.begin() + t.offset + 776);
       });
     },
     Expect::Kept},
    {"HeaderLosesItsSignature",
     [](const Bytes&, const Journal& j, const Bytes&) {
       return edited(j, [](Journal& e) { region_of_size(e, 116).updated[0] = 'X'; });
     },
     Expect::Kept},
    {"RegionTwice",
     [](const Bytes&, const Journal& j, const Bytes&) {
       return edited(j, [](Journal& e) { e.regions[2] = e.regions[1]; });
     },
     Expect::Kept},
    // The same, and fitting the file, but breaking the rules of any plan.
    {"RegionsOverlapping",
     [](const Bytes&, const Journal& j, const Bytes& f) {
       return edited(j, [&f](Journal& e) {
         const std::uint32_t at = region_of_size(e, 776).offset + 770;  // the table's last bytes and past them
         e.regions.push_back({at, Bytes(f.begin() + at, f.begin() + at + 10), Bytes(10, 0)});
       });
     },
     Expect::Kept},
    {"RegionPastTheEnd",
     [](const Bytes&, const Journal& j, const Bytes&) {
       return edited(j, [](Journal& e) {
         e.regions.push_back({static_cast<std::uint32_t>(e.size_after), Bytes(2, 0), Bytes(2, 0xFF)});
       });
     },
     Expect::Kept},
    {"RegionStraddlingTheEnd",
     [](const Bytes&, const Journal& j, const Bytes& f) {
       return edited(j, [&f](Journal& e) {
         const auto at = static_cast<std::uint32_t>(e.size_after - 1);
         e.regions.push_back({at, Bytes{f[at], 0}, Bytes(2, 0xFF)});
         e.size_after = e.size_before + 1;
       });
     },
     Expect::Kept},
    {"TwoChangesOfOneRecordHeader",
     [](const Bytes&, const Journal& j, const Bytes& f) {
       return edited(j, [&f](Journal& e) {
         const std::uint32_t at = region_of_size(e, 2).offset + 2;  // the next link, beside the status word
         e.regions.push_back({at, Bytes(f.begin() + at, f.begin() + at + 4), Bytes(4, 0)});
       });
     },
     Expect::Kept},
    {"TwoRegionsCounted",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       put_u16(&j[10], static_cast<std::uint16_t>(get_u16(&j[10]) - 1));
       return resealed(j);
     },
     Expect::Kept},
    {"AllRegionsCounted",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       put_u16(&j[10], 0xFFFF);
       return resealed(j);
     },
     Expect::Kept},
    {"GrowsWithoutATable",
     [](const Bytes&, const Journal& j, const Bytes&) {
       return edited(j, [](Journal& e) { e.size_after = e.size_before + 776; });
     },
     Expect::Kept},
    {"Text", [](const Bytes&, const Journal&, const Bytes&) { return Bytes{'n', 'o', 't', 'e', 's', '\n'}; },
     Expect::Ignored},
    {"Zeros", [](const Bytes&, const Journal&, const Bytes&) { return Bytes(64, 0); }, Expect::Ignored},
    {"MagicOneByteOff",
     [](const Bytes& g, const Journal&, const Bytes&) {
       Bytes j = g;
       j[3] ^= 0x20;
       return j;
     },
     Expect::Ignored},
};

TEST_F(JournalTest, HostileJournalsNeverMakeARunWriteTheFile) {
  // The cases are made from a deletion's journal, and from that of a plan of
  // five regions; each is followed by a deletion of the same file.
  struct Source {
    std::size_t journal_of, deletion;
    const char* names;
  };
  const Source sources[] = {
      {2, 2, "record ID 12296, group \"Mobile Mailbox\", type \"Generic Pane Info\""},
      {kTwoDeletions, 1, "record ID 4097, group \"Mailbox\", type \"Generic Window Position\""}};
  const std::string warning = "WARNING: " + journal +
                              " does not fit the file beside it, which was changed since; nothing was restored, and "
                              "it is kept for a person to look at.\n";
  for (const Source& source : sources) {
    const Scenario& s = kScenarios[source.deletion];
    SCOPED_TRACE(kScenarios[source.journal_of].name);
    prepare(s);
    const std::vector<std::uint8_t> deleted = done;
    prepare(kScenarios[source.journal_of]);
    ASSERT_EQ(original, s.fixture().build());
    cut_off_after_the_table(kScenarios[source.journal_of]);
    done = deleted;
    const Journal genuine = parsed(journal_bytes);
    ASSERT_EQ(genuine.version, JOURNAL_VERSION);
    ASSERT_EQ(genuine.operation, "delete");
    const std::string names = source.names;
    // Each case made from the journal a run writes today, and from the same
    // journal as version 1.0 wrote it.
    for (const Journal& form : in_both_versions(genuine)) {
      SCOPED_TRACE("version " + std::to_string(form.version));
      const Bytes form_bytes = encode_journal(form);
      for (const HostileCase& c : kHostile) {
        for (const std::vector<std::uint8_t>* beside : {&original, &half}) {
          SCOPED_TRACE(std::string(c.name) + (beside == &half ? " beside the half-changed file" : " beside the file"));
          const std::vector<std::uint8_t> planted = c.make(form_bytes, form, *beside);
          put(*beside);
          dir.write("dorvel.cfg-journal", planted);
          const std::string expected_err = c.expect == Expect::Kept ? warning : "";

          for (const std::vector<std::string>& args :
               {std::vector<std::string>{"/l", path}, {"/s", path}, {"/c", path}}) {
            SCOPED_TRACE(args[0]);
            // A clean run of the same file, without a journal, for comparison.
            std::filesystem::rename(journal, journal + ".aside");
            const RunResult clean = run_in_process(args);
            std::filesystem::rename(journal + ".aside", journal);

            const RunResult r = run_in_process(args);
            EXPECT_EQ(file(), *beside);
            EXPECT_EQ(r.err, expected_err);
            if (c.expect == Expect::Removed) {
              EXPECT_FALSE(journal_left());
              dir.write("dorvel.cfg-journal", planted);
            } else {
              EXPECT_EQ(test::read_file(journal), planted);
            }
            if (args[0] == "/c" && c.expect == Expect::Kept) {
              // Counted as one problem more than the file has by itself.
              EXPECT_EQ(r.status, 1);
              const auto count = [](const std::string& out) {
                const std::size_t at = out.rfind('\n', out.size() - 2);
                return out.substr(at + 1);
              };
              const std::string clean_tail = count(clean.out);
              const unsigned clean_n = clean_tail.rfind("No problems", 0) == 0 ? 0u : std::stoul(clean_tail);
              EXPECT_EQ(count(r.out), std::to_string(clean_n + 1) + " problem(s) found.\n");
            } else {
              EXPECT_EQ(r.out, clean.out);
              EXPECT_EQ(r.status, clean.status);
            }
          }

          const RunResult d = run_in_process(delete_args(s));
          switch (c.expect) {
            case Expect::Removed:
              EXPECT_EQ(d.err, "");
              EXPECT_FALSE(journal_left());
              if (beside == &original) {
                EXPECT_EQ(d.status, 0);
                EXPECT_EQ(file(), done);
              }
              break;
            case Expect::Kept:
              EXPECT_EQ(d.out, kBanner + "Unable to delete " + names + " : file could not be updated.\n");
              EXPECT_EQ(d.err, warning);
              EXPECT_EQ(d.status, 1);
              EXPECT_EQ(file(), *beside);
              EXPECT_EQ(test::read_file(journal), planted);
              break;
            case Expect::Ignored: {
              // Of a file that is not ours, nothing past the magic's length is asked for.
              FaultyFileSystem fs;
              run_in_process({"/l", path}, &fs);
              std::size_t asked = 0;
              bool in_journal = false;
              for (const test::FileEvent& e : fs.events()) {
                if (e.op == test::FileOp::Open) in_journal = e.path == "dorvel.cfg-journal";
                if (e.op == test::FileOp::Close) in_journal = false;
                if (in_journal && e.op == test::FileOp::Read) asked = std::max(asked, e.size);
              }
              EXPECT_LE(asked, JOURNAL_MAGIC.size());
              EXPECT_EQ(d.out, kBanner + journal + " is in the way: a file of that name that KALVERO did not write.\n");
              EXPECT_EQ(d.err, "");
              EXPECT_EQ(d.status, 1);
              EXPECT_EQ(file(), *beside);
              EXPECT_EQ(test::read_file(journal), planted);
              break;
            }
          }
        }
      }
    }
  }
}

// Any journal whose plan keeps the rules and whose file fits it is rolled
// back, whatever the plan was for and in either version: the journal of
// each write cut off, beside the file as it was, half-way or done; and a
// journal of a status word that stays as it is, which no deletion writes.
TEST_F(JournalTest, AJournalOfAnyPlanThatKeepsTheRulesIsRolledBackInEitherVersion) {
  std::size_t roll_backs = 0;
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    prepare(s);
    cut_off_after_the_table(s);
    Journal genuine = parsed(journal_bytes);
    Journal in_use = genuine;
    for (JournalRegion& r : in_use.regions) {
      if (r.original.size() == 2) r.updated = r.original;
    }
    for (const Journal* made : {&genuine, &in_use}) {
      for (const Journal& form : in_both_versions(*made)) {
        for (const std::vector<std::uint8_t>* beside : {&original, &half, &done}) {
          SCOPED_TRACE("version " + std::to_string(form.version) + (made == &in_use ? ", status words kept" : "") +
                       ", beside a file of " + std::to_string(beside->size()) + " bytes");
          if (made == &in_use && beside != &original) continue;  // the file does not fit it
          dir.write("dorvel.cfg", *beside);
          dir.write("dorvel.cfg-journal", encode_journal(form));
          const RunResult r = run_in_process({"/l", path});
          EXPECT_EQ(r.err, restored_line(encode_journal(form)));
          // A restore's change is called one; version 1 knew deletions only.
          if (std::string(s.name) == "RestoreOfTheRecordDeleted") {
            const char* called = form.version == JOURNAL_VERSION_1 ? "deletion." : "restore.";
            EXPECT_NE(r.err.find(std::string("from an interrupted ") + called), std::string::npos) << r.err;
          }
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(file(), original);
          EXPECT_FALSE(journal_left());
          ++roll_backs;
        }
      }
    }
  }
  std::printf("[ figures  ] %zu journals of %zu writes rolled back\n", roll_backs, std::size(kScenarios));
}

TEST(JournalFormat, EveryCutOfAJournalIsCutShortAndEveryByteFlipIsCaught) {
  Journal today;
  today.operation = "delete";
  today.size_before = today.size_after = 5000;
  today.regions = {
      {3000, {1, 2}, {0xFF, 0xFF}}, {200, Bytes(776, 3), Bytes(776, 4)}, {0, Bytes(116, 5), Bytes(116, 6)}};
  for (const Journal& j : in_both_versions(today)) {
    SCOPED_TRACE("version " + std::to_string(j.version));
    const Bytes bytes = encode_journal(j);
    ASSERT_EQ(bytes.size(), 32 + 12 + 1560 + 240 + 4 + (j.version == JOURNAL_VERSION_1 ? 0 : 1 + 6));
    Journal back;
    ASSERT_EQ(parse_journal(bytes.data(), bytes.size(), &back), JournalState::Complete);
    EXPECT_EQ(encode_journal(back), bytes);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_EQ(parse_journal(bytes.data(), n, nullptr), JournalState::CutShort) << n;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      Bytes b = bytes;
      b[at] ^= 0x10;
      const JournalState state = parse_journal(b.data(), b.size(), nullptr);
      EXPECT_NE(state, JournalState::Complete) << at;
      if (at < 8) { EXPECT_EQ(state, JournalState::Foreign) << at; }
    }
  }
}

// --- The lock ---------------------------------------------------------------

TEST_F(JournalTest, ARunThatCannotGetItsLockSaysInUseAndWritesNothing) {
  put(small_file().build());
  const std::vector<std::uint8_t> before = file();
  // A reading mode nothing was read, a writing mode nothing was changed.
  const std::string in_use = path + " is being changed by another program; nothing was read.\n";
  const std::string del = kBanner + path + " is in use by another program; nothing was changed.\n";
  struct Held {
    LockKind kind;
    bool readers_wait;
  };
  for (const Held held : {Held{LockKind::Exclusive, true}, Held{LockKind::Shared, false}}) {
    SCOPED_TRACE(held.kind == LockKind::Exclusive ? "another run deleting" : "another run reading");
    // The other run's lock, taken through a handle of its own.
    HostFileSystem host;
    std::unique_ptr<File> other = host.open(path, OpenMode::ReadOnly);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->lock(held.kind, 0), LockResult::Locked);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/l", path}, {"/c", path}}) {
      FaultyFileSystem fs;
      fs.set_lock_wait(20);
      const RunResult r = run_in_process(args, &fs);
      const std::string head = kBanner + (args[0] == "/c" ? "Checking: " : "Viewing: ") + path + "\n\n";
      if (held.readers_wait) {
        EXPECT_EQ(r.out, head + in_use);
        EXPECT_EQ(r.status, 1);
      } else {
        EXPECT_EQ(r.status, 0);
      }
    }
    {
      // A comparison's 1 says the files differ, so a file in use is its 2.
      FaultyFileSystem fs;
      fs.set_lock_wait(20);
      const RunResult f = run_in_process({"/f", path, path}, &fs);
      EXPECT_EQ(f.status, held.readers_wait ? 2 : 0);
      if (held.readers_wait) {
        EXPECT_NE(f.out.find(in_use), std::string::npos);
      }
    }
    FaultyFileSystem fs;
    fs.set_lock_wait(20);
    const RunResult d = run_in_process({"/d", "/g", "Options", "/t", "Font", path}, &fs);
    EXPECT_EQ(d.out, del);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(journal_left());
    if (held.readers_wait) {
      // A dry run is a writing mode's run: its words are the writer's.
      const RunResult n = run_in_process({"/n", "/d", "/g", "Options", "/t", "Font", path}, &fs);
      EXPECT_NE(n.out.find(del.substr(kBanner.size())), std::string::npos) << n.out;
      EXPECT_EQ(n.status, 1);
    }
  }
}

// What lies beside the file and stays there does not keep a view waiting, nor
// keep other views waiting on it: the view reads under the shared lock.
TEST_F(JournalTest, WhatIsLeftBesideTheFileIsDealtWithAndTheViewSharesItsLock) {
  put(small_file().build());
  HostFileSystem host;
  dir.write("dorvel.cfg-journal", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
  {
    Guarded view = open_guarded(host, path, OpenMode::ReadOnly);
    ASSERT_TRUE(view.file);
    EXPECT_EQ(view.recovery, Recovery::InTheWay);
    std::unique_ptr<File> other = host.open(path, OpenMode::ReadOnly);
    EXPECT_EQ(other->lock(LockKind::Shared, 0), LockResult::Locked);
    EXPECT_EQ(other->lock(LockKind::Exclusive, 0), LockResult::Busy);
  }
  std::filesystem::remove(journal);
#if !defined(_WIN32)
  // A FIFO of the journal's name: opening it to read would wait for a writer.
  ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
  std::future<Recovery> seen =
      std::async(std::launch::async, [&] { return open_guarded(host, path, OpenMode::ReadOnly).recovery; });
  if (seen.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the run waits on the FIFO";
    const int writer = ::open(journal.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(seen.get(), Recovery::InTheWay);
#endif
}

// --- Roll-backs and deletions that cannot be written --------------------------

TEST_F(JournalTest, ARollBackThatCannotBeWrittenWarnsAndTheFileWaitsForOne) {
  const Scenario& s = kScenarios[0];
  prepare(s);
  cut_off_after_the_table(s);
  const std::string warning = "WARNING: " + path +
                              " was left half-changed by an interrupted deletion; run KALVERO on it with write "
                              "access to restore it.\n";
  // No write access: readers warn and go on; /c counts it.
  std::filesystem::rename(journal, journal + ".aside");
  const RunResult clean_check = run_in_process({"/c", path});
  const RunResult clean_list = run_in_process({"/l", path});
  std::filesystem::rename(journal + ".aside", journal);
  {
    FaultyFileSystem fs;
    fs.fail_open(OpenMode::ReadWrite);
    const RunResult l = run_in_process({"/l", path}, &fs);
    EXPECT_EQ(l.err, warning);
    EXPECT_EQ(l.out, clean_list.out);
    EXPECT_EQ(l.status, 0);
    const RunResult c = run_in_process({"/c", path}, &fs);
    EXPECT_EQ(c.err, warning);
    EXPECT_EQ(c.status, 1);
    const std::size_t problems = std::stoul(clean_check.out.substr(clean_check.out.rfind('\n', clean_check.out.size() - 2) + 1));
    EXPECT_NE(c.out.find("\n" + std::to_string(problems + 1) + " problem(s) found.\n"), std::string::npos) << c.out;
    EXPECT_EQ(file(), half);
    EXPECT_EQ(test::read_file(journal), journal_bytes);
  }
  // A deletion whose roll-back write fails refuses with the same words.
  {
    FaultyFileSystem fs;
    fs.fail_nth_of(test::FileOp::Write, 1);
    const RunResult d = run_in_process(delete_args(s), &fs);
    EXPECT_EQ(d.out, kBanner + warning);
    EXPECT_EQ(d.status, 1);
    EXPECT_TRUE(journal_left());
  }
  // With write access the next run restores it.
  const RunResult l = run_in_process({"/l", path});
  EXPECT_EQ(l.err, "Restored " + path + " from an interrupted deletion.\n");
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(journal_left());
}

// The warning names the change its journal records, as the roll-back's line
// does: a restore's, a repair's, or one of no mode of this version.
TEST_F(JournalTest, TheHalfChangedWarningNamesTheInterruptedOperation) {
  const Scenario& s = kScenarios[0];
  prepare(s);
  cut_off_after_the_table(s);
  Journal recorded;
  ASSERT_EQ(parse_journal(journal_bytes.data(), journal_bytes.size(), &recorded), JournalState::Complete);
  const std::pair<const char*, const char*> cases[] = {
      {"undelete", "restore"}, {"repair", "repair"}, {"delete", "deletion"}, {"rename", "change"}};
  for (const auto& [name, words] : cases) {
    SCOPED_TRACE(name);
    Journal j = recorded;
    j.operation = name;
    dir.write("dorvel.cfg", half);
    dir.write("dorvel.cfg-journal", encode_journal(j));
    FaultyFileSystem fs;
    fs.fail_open(OpenMode::ReadWrite);
    const RunResult l = run_in_process({"/l", path}, &fs);
    EXPECT_EQ(l.err, "WARNING: " + path + " was left half-changed by an interrupted " + words +
                         "; run KALVERO on it with write access to restore it.\n");
    EXPECT_EQ(file(), half);
    // A writing mode whose roll-back write fails ends with the same line.
    FaultyFileSystem failing;
    failing.fail_nth_of(test::FileOp::Write, 1);
    const RunResult u = run_in_process({"/u", "/g", s.group, "/t", s.type, path}, &failing);
    EXPECT_EQ(u.out, kBanner + "WARNING: " + path + " was left half-changed by an interrupted " + words +
                         "; run KALVERO on it with write access to restore it.\n");
  }
}

TEST_F(JournalTest, ADeletionThatCannotPutItsBytesBackLeavesTheJournalForTheNextRun) {
  const Scenario& s = kScenarios[3];
  prepare(s);
  // The device fails from the table's write on: the write and the putting
  // back both fail.
  FaultyFileSystem fs;
  fs.fail_from(first_write_of(events, 776));
  const RunResult d = run_in_process(delete_args(s), &fs);
  EXPECT_EQ(d.out, kBanner +
                       "Unable to delete record ID 4097, group \"Mailbox\", type \"Generic Window Position\" : file is "
                       "half-changed; the next run will restore it.\n");
  EXPECT_EQ(d.status, 1);
  EXPECT_TRUE(journal_left());
  const RunResult l = run_in_process({"/l", path});
  EXPECT_EQ(l.err, "Restored " + path + " from an interrupted deletion.\n");
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(journal_left());
}

TEST_F(JournalTest, OutputIsNeverTheJournal) {
  put(small_file().build());
  for (const std::string& name : {journal, (dir.path() / "." / "dorvel.cfg-journal").string()}) {
    const RunResult r = run_in_process({"/l", "/o", name, path});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "ERROR: Output file is the configuration file's journal: " + name + ".\n");
    EXPECT_FALSE(journal_left());
  }
  // Nor the journal of the file a comparison is made with.
  const std::string other = (dir.path() / "other.cfg").string();
  dir.write("other.cfg", file());
  const RunResult r = run_in_process({"/f", other, path, "/o", other + "-journal"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "ERROR: Output file is the configuration file's journal: " + other + "-journal.\n");
  EXPECT_FALSE(std::filesystem::exists(other + "-journal"));
}

}  // namespace
}  // namespace kalvero
