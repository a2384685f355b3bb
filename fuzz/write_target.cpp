// The writes: a deletion, a repair, and the roll-back of a write cut off.
//
// Without a journal the input's file is given to /d of the picked record
// (by its names, or with the pick's bit 2 set by its table and slot
// numbers). The deletion leaves no journal, keeps the file's size, changes
// no byte outside the regions a deletion writes, changes nothing when it
// fails, and leaves a file the check reads to its end. The same file is then
// given to /r /y: it leaves no journal, keeps the file's size, changes only
// the regions of its plan, writes nothing when it ends with 0, and a file it
// ends with 1 for passes /c.
//
// Bytes from the first journal magic on are a journal planted beside the
// file; it is tried as given and once more with its length and CRC made
// right. A run may write the file only to roll back a journal that is
// whole, is one a deletion or a repair writes and fits the file, and then only the
// journal's original bytes; it removes a journal cut short, and leaves any
// other. The pick's low two bits choose that first run (/c, /l, /s or /f).
// A /d after it writes nothing beside a journal that stays.
#include "fuzz_support.h"
#include "store/journal.h"
#include "store/repair.h"

namespace kalvero::fuzz {
namespace {

// The regions a deletion of the record in `table`, `slot` may write: the
// record's status word, the file header and the record's table; the file
// keeps its size.
bool deletion_stays_inside(const Bytes& before, const Bytes& after, int table, int slot) {
  if (after.size() != before.size()) return false;
  std::uint32_t table_at = 0, record = 0;
  if (before.size() >= FILE_HEADER_SIZE) table_at = get_u32(&before[24 + 4 * table]);
  if (table_at != 0 && std::uint64_t{table_at} + GROUP_TABLE_SIZE <= before.size()) {
    record = get_u32(&before[table_at + 6 * static_cast<std::size_t>(slot)]);
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const bool in_header = i < FILE_HEADER_SIZE;
    const bool in_table = table_at != 0 && i >= table_at && i - table_at < GROUP_TABLE_SIZE;
    const bool in_status = record != 0 && i >= std::uint64_t{record} + 6 && i < std::uint64_t{record} + 8;
    if (!in_header && !in_table && !in_status) return false;
  }
  return true;
}

void fuzz_deletion(std::uint8_t pick, const Bytes& file) {
  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  const Picked p = picked_record(pick, file);
  const Outcome o = (pick & 4) != 0 ? run(fs, {"/d", "/g", p.table_number.c_str(), "/t", p.slot_number.c_str()})
                                    : run(fs, {"/d", "/g", p.names.group, "/t", p.names.type});
  require(fs.files.size() == 1);
  // A deletion that fails leaves the file as it was.
  if (o.status != 0) require(fs.files[kPath] == file);
  require(deletion_stays_inside(file, fs.files[kPath], p.table, p.slot));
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
  if (state == JournalState::Complete && (journal_is_deletion(j) || journal_is_repair(j)) &&
      rolled_back(j, file, &expected)) {
    journal_stays = false;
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
    fuzz_deletion(in.pick, in.file);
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
