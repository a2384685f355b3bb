// The writes: a deletion, a restore, a repair, and the roll-back of a write
// cut off.
//
// Without a journal the input's file is given to /d of the picked record
// (by its names, or with the pick's bit 2 set by its table and slot
// numbers). The deletion's plan is made first, reading only, through the
// store; the run leaves no journal and changes only the plan's regions:
// every byte outside them stays, each byte inside holds its old or its new
// value. A deletion that succeeds leaves the plan's new bytes, one that
// fails the file as it was, and either leaves a file the check reads to its
// end.
// Then /u of the same slot runs on the input's file, or with the pick's bit
// 0 set on the file the deletion left: it changes exactly the bytes of the
// plan the store makes of that file, and nothing when there is none; a
// record it restored proves itself by its data CRC over the length its slot
// gets.
// The input's file is then given to /r /y: it leaves no journal, keeps the
// file's size, changes only the regions of its plan, writes nothing when it
// ends with 0, and a file it ends with 1 for passes /c.
//
// Bytes from the first journal magic on are a journal planted beside the
// file; it is tried as given and once more with its length and CRC made
// right. A run may write the file only to roll back a journal that is
// whole, whose plan keeps the rules and which fits the file, and then only
// the journal's original bytes; it removes a journal cut short, and leaves
// any other. The pick's low two bits choose that first run (/c, /l, /s or
// /f). A /d after it writes nothing beside a journal that stays.
#include "fuzz_support.h"
#include "store/delete.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/store.h"
#include "support/plans.h"
#include "store/undelete.h"
#include "store/repair.h"

namespace kalvero::fuzz {
namespace {

// The plan of the deletion of the record in `table`, `slot`, made on the
// file by reading only; no changes when the record cannot be deleted.
WritePlan deletion_plan(const Bytes& file, int table, int slot) {
  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  Store store(fs, kPath);
  const std::unique_ptr<File> handle = store.store_open(OpenMode::ReadOnly);
  if (!handle) return {};
  const Deletion d = plan_deletion(store, handle.get(), make_record_id(table, slot));
  require_untouched(fs);
  return d.result == DeleteResult::WouldDelete && d.plan ? *d.plan : WritePlan{};
}

// Whether `after` differs from `before` only inside the plan's regions,
// each of its bytes there the old or the new one.
bool only_the_plans_regions(const Bytes& before, const Bytes& after, const WritePlan& plan) {
  const Bytes planned = test::with_plan(before, plan);
  if (after.size() != before.size() && after.size() != planned.size()) return false;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool old_byte = i < before.size() && after[i] == before[i];
    const bool new_byte = i < planned.size() && after[i] == planned[i];
    if (!old_byte && !new_byte) return false;
  }
  return true;
}

Bytes fuzz_deletion(std::uint8_t pick, const Bytes& file) {
  const Picked p = picked_record(pick, file);
  const WritePlan plan = deletion_plan(file, p.table, p.slot);
  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  const Outcome o = (pick & 4) != 0 ? run(fs, {"/d", "/g", p.table_number.c_str(), "/t", p.slot_number.c_str()})
                                    : run(fs, {"/d", "/g", p.names.group, "/t", p.names.type});
  require(fs.files.size() == 1);
  const Bytes& after = fs.files[kPath];
  require(only_the_plans_regions(file, after, plan));
  // All of the plan or none of it.
  require(after == (o.status == 0 ? test::with_plan(file, plan) : file));
  run(fs, {"/c"});
  return fs.files[kPath];
}

void fuzz_undeletion(std::uint8_t pick, const Bytes& file) {
  const Picked p = picked_record(pick, file);
  // The plan the store makes of the file, read-only.
  test::MemoryFileSystem planned;
  planned.files[kPath] = file;
  Store store(planned, kPath);
  Undeletion plan;
  if (std::unique_ptr<File> h = store.store_open(OpenMode::ReadOnly)) {
    plan = plan_undeletion(store, h.get(), make_record_id(p.table, p.slot));
    h->close();
  }
  const bool restorable = plan.result == UndeleteResult::Restored;
  Bytes expected = file;
  for (const PlanChange& c : plan.plan.changes) {
    if (!restorable) break;
    require(c.offset + c.new_bytes.size() <= expected.size());
    std::copy(c.new_bytes.begin(), c.new_bytes.end(), expected.begin() + c.offset);
  }

  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  const Outcome o = run(fs, {"/u", "/g", p.table_number.c_str(), "/t", p.slot_number.c_str()});
  require(fs.files.size() == 1);
  require((o.status == 0) == restorable);
  const Bytes& after = fs.files[kPath];
  require(after == expected);
  if (restorable) {
    // The slot names the record, live, and its data proves itself.
    const std::uint32_t table_at = get_u32(&after[24 + 4 * p.table]);
    const std::uint32_t at = get_u32(&after[table_at + 6 * static_cast<std::size_t>(p.slot)]);
    const std::uint16_t length = get_u16(&after[table_at + 6 * static_cast<std::size_t>(p.slot) + 4]);
    require(at == *plan.offset && length > 0 && std::uint64_t{at} + RECORD_HEADER_SIZE + length <= after.size());
    require(get_u16(&after[at + 6]) == 0);
    require(crc32_update(&after[at + RECORD_HEADER_SIZE], length, 0) == get_u32(&after[at + 16]));
  }
  run(fs, {"/c"});
}

void fuzz_repair(const Bytes& file) {
  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  Repair repair;
  {
    std::unique_ptr<File> f = fs.open(kPath, OpenMode::ReadOnly);
    require(f != nullptr);
    repair = plan_repair(*f, file.size(), true);
  }
  const Outcome o = run(fs, {"/r", "/y"});
  require(fs.files.size() == 1);
  const Bytes& after = fs.files[kPath];
  require(after.size() == file.size());
  require(o.status == 0 || o.status == 1 || o.status == 4);
  if (o.status == 0) require(after == file);
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == after[i]) continue;
    const bool planned = std::any_of(repair.plan.changes.begin(), repair.plan.changes.end(), [i](const PlanChange& c) {
      return i >= c.offset && i - c.offset < c.new_bytes.size();
    });
    require(planned);
  }
  if (o.status == 1) require(run(fs, {"/c"}).status == 0);
}

// The file a roll-back of `j` must leave, worked out here without the
// store; false when the file does not fit the journal.
bool rolled_back(const Journal& j, const Bytes& file, Bytes* result) {
  if (file.size() < std::min(j.size_before, j.size_after) || file.size() > std::max(j.size_before, j.size_after)) {
    return false;
  }
  Bytes out = file;
  for (const JournalRegion& r : j.regions) {
    for (std::size_t i = 0; i < r.original.size() && r.offset + i < j.size_before; ++i) {
      const std::size_t at = r.offset + i;
      if (at >= file.size() || (file[at] != r.original[i] && file[at] != r.updated[i])) return false;
      out[at] = r.original[i];
    }
  }
  out.resize(j.size_before);
  *result = std::move(out);
  return true;
}

void fuzz_roll_back(std::uint8_t pick, const Bytes& file, const Bytes& journal) {
  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  fs.files[kJournal] = journal;
  // What the first run must make of the file and the journal.
  Bytes expected = file;
  bool journal_stays = true;
  Journal j;
  const JournalState state = parse_journal(journal.data(), journal.size(), &j);
  if (state == JournalState::CutShort) journal_stays = false;
  Bytes restored;
  if (state == JournalState::Complete && rolled_back(j, file, &restored)) {
    // The rules, judged by the store on the file as it was before.
    test::MemoryFileSystem judge;
    judge.files[kPath] = file;
    const std::unique_ptr<File> handle = judge.open(kPath, OpenMode::ReadOnly);
    if (handle && journal_keeps_rules(j, *handle)) {
      expected = std::move(restored);
      journal_stays = false;
    }
  }
  Outcome first;
  switch (pick & 3) {
    case 0:
      first = run(fs, {"/c"});
      break;
    case 1:
      first = run(fs, {"/l"});
      break;
    case 2:
      first = run(fs, {"/s"});
      break;
    default:
      // Against a copy of the file, which has no journal of its own.
      fs.files[kOther] = file;
      first = run(fs, {"/f", kOther});
      require(fs.files[kOther] == file);
      fs.files.erase(kOther);
      break;
  }
  // The views and the comparison turn away a file that is no configuration
  // file before they look beside it (the check and a deletion open any
  // file): then nothing is touched.
  const bool turned_away = (pick & 3) != 0 && first.out.head().find("ERROR: ") != std::string_view::npos;
  require(fs.files[kPath] == (turned_away ? file : expected));
  require((fs.files.count(kJournal) != 0) == (turned_away || journal_stays));
  if (turned_away || journal_stays) require(fs.files[kJournal] == journal);
  const std::size_t writes = fs.writes[kPath];
  run(fs, {"/d", "/g", "Options", "/t", "Font"});
  if (journal_stays) require(fs.writes[kPath] == writes && fs.files[kJournal] == journal);
  require(fs.files.count(kJournal) == (journal_stays ? 1u : 0u));
}

}  // namespace

int fuzz_write(const std::uint8_t* data, std::size_t size) {
  const Input in = split_input(data, size);
  const auto magic = std::search(in.file.begin(), in.file.end(), JOURNAL_MAGIC.begin(), JOURNAL_MAGIC.end());
  if (magic == in.file.end()) {
    const Bytes deleted = fuzz_deletion(in.pick, in.file);
    fuzz_undeletion(in.pick, (in.pick & 1) != 0 ? deleted : in.file);
    fuzz_repair(in.file);
    return 0;
  }
  const Bytes file(in.file.begin(), magic);
  Bytes journal(magic, in.file.end());
  fuzz_roll_back(in.pick, file, journal);
  if (journal.size() >= JOURNAL_HEAD_SIZE + 4) {
    put_u32(&journal[12], static_cast<std::uint32_t>(journal.size()));
    put_u32(&journal[journal.size() - 4], crc32_update(journal.data(), journal.size() - 4, 0));
    fuzz_roll_back(in.pick, file, journal);
  }
  return 0;
}

}  // namespace kalvero::fuzz

KALVERO_FUZZ_ENTRY(kalvero::fuzz::fuzz_write)
