// Takes arbitrary bytes as a configuration file and runs the program on it
// in-process, checking what must hold: a read-only run leaves the file as it
// was, every report ends as it must, everything a run writes is UTF-8, every
// document of /j parses and ends with the run's exit status, and a deletion
// changes no byte outside the regions a deletion writes.
//
// An input that begins with a configuration file's signature ("FC") goes
// through every mode in turn. Any other input is one byte that picks the run
// (its low three bits the mode, the rest a record the file's tables name)
// and the file after it, so that a fuzzer spends its time on one run per
// input.
//
// Bytes from the first journal magic on are a journal planted beside the
// file; it is tried as given and once more with its length and CRC made
// right. A run may write the file only to roll back a journal that is whole,
// is one a deletion writes and fits the file, and then only the journal's
// original bytes; anything else aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.h"
#include "format/catalog.h"
#include "format/format.h"
#include "store/journal.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"
#include "support/utf8.h"

namespace {

const char* const kPath = kalvero::test::kMemoryConfigPath;
const char* const kJournal = kalvero::test::kMemoryJournalPath;
#if defined(_WIN32)
const char* const kOther = "M:\\mem\\other.cfg";
#else
const char* const kOther = "/mem/other.cfg";
#endif

using Bytes = std::vector<std::uint8_t>;

void require(bool ok) {
  if (!ok) std::abort();
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A run's output ends as its mode's reports end: a view with its form feed
// or the not-found line, the check with its count, a deletion with its
// message line, any run with an error line.
void require_proper_end(const std::vector<const char*>& args, const std::string& out) {
  const std::string mode = args.empty() ? "" : args[0];
  const bool refused = ends_with(out, ".\n") && (out.find("ERROR: ") != std::string::npos);
  const bool unopened = out.find("Failed to open ") != std::string::npos || out.find(" is in use by ") != std::string::npos;
  if (refused || unopened) return;
  if (mode == "/c") {
    require(ends_with(out, "problem(s) found.\n") || ends_with(out, "No problems found.\n"));
  } else if (mode == "/s" || mode == "/l") {
    require(ends_with(out, "\f") || ends_with(out, " not found.\n"));
  } else if (mode == "/d") {
    require(ends_with(out, "\n"));
  } else if (mode == "/f") {
    require(ends_with(out, "No differences.\n") || ends_with(out, "difference(s).\n"));
  }
}

int run(kalvero::test::MemoryFileSystem& fs, std::vector<const char*> args) {
  std::vector<const char*> argv = args;
  argv.insert(argv.begin(), "kalvero");
  argv.push_back(kPath);
  kalvero::StringSink out, err;
  const int status = kalvero::run_program(static_cast<int>(argv.size()), argv.data(), fs, out, err);
  require_proper_end(args, out.text);
  require(kalvero::test::valid_utf8(out.text) && kalvero::test::valid_utf8(err.text));
  return status;
}

// Runs with /j; a document that does not parse, is cut short or names
// another exit status stops the fuzzer here.
int run_json(kalvero::test::MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "/j");
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  kalvero::StringSink out, err;
  const int status = kalvero::run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
  require(kalvero::test::valid_utf8(out.text) && kalvero::test::valid_utf8(err.text));
  kalvero::test::Json result;
  const std::string problem = kalvero::test::json_document_problem(out.text, &result);
  if (!problem.empty()) {
    std::fprintf(stderr, "the document of /j %s %s\n", args[2], problem.c_str());
    std::abort();
  }
  if (result["exit"] != status) {
    std::fprintf(stderr, "the document of /j %s names another exit status than %d\n", args[2], status);
    std::abort();
  }
  return status;
}

// The regions a deletion of the record in `table`, `slot` may write: the
// record's status word, the file header, the record's table, and anything
// past the end of the file (a table appended empty).
bool deletion_stays_inside(const Bytes& before, const Bytes& after, int table, int slot) {
  if (after.size() < before.size()) return false;
  std::uint32_t table_at = 0, record = 0;
  if (before.size() >= kalvero::FILE_HEADER_SIZE) table_at = kalvero::get_u32(&before[24 + 4 * table]);
  if (table_at != 0 && std::uint64_t{table_at} + kalvero::GROUP_TABLE_SIZE <= before.size()) {
    record = kalvero::get_u32(&before[table_at + 6 * static_cast<std::size_t>(slot)]);
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const bool in_header = i < kalvero::FILE_HEADER_SIZE;
    const bool in_table = table_at != 0 && i >= table_at && i - table_at < kalvero::GROUP_TABLE_SIZE;
    const bool in_status = record != 0 && i >= std::uint64_t{record} + 6 && i < std::uint64_t{record} + 8;
    if (!in_header && !in_table && !in_status) return false;
  }
  return true;
}

// The (n+1)-th occupied slot of the table in the file's bytes, if any.
int occupied_slot(const Bytes& file, int table, int n) {
  if (file.size() < kalvero::FILE_HEADER_SIZE) return -1;
  const std::uint32_t at = kalvero::get_u32(&file[24 + 4 * table]);
  if (at == 0 || std::uint64_t{at} + kalvero::GROUP_TABLE_SIZE > file.size()) return -1;
  int last = -1;
  for (int s = 0; s < kalvero::SLOT_COUNT; ++s) {
    if (kalvero::get_u32(&file[at + 6 * static_cast<std::size_t>(s)]) == 0) continue;
    last = s;
    if (n-- == 0) return s;
  }
  return last;
}

// One run, picked by `pick`, on `file`.
void fuzz_picked(std::uint8_t pick, const Bytes& file) {
  kalvero::test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  const int table = (pick >> 3) & 0xF;
  int slot = occupied_slot(file, table, pick >> 7);
  if (slot < 0) slot = (pick >> 3) % 37;
  const kalvero::DisplayNames names = kalvero::record_display_names(table, slot);
  switch (pick & 7) {
    case 0:
      run(fs, {"/c"});
      break;
    case 1:
      run(fs, {"/l"});
      break;
    case 2:
      run(fs, {"/s"});
      break;
    case 3:
      run_json(fs, {"/s"});
      break;
    case 4:
      run(fs, {"/s", "/g", names.group, "/t", names.type});
      break;
    case 5:
      run_json(fs, {(pick & 0x80) != 0 ? "/c" : "/l"});
      break;
    case 7: {
      // Against a copy with one byte changed, which the pick chooses.
      Bytes other = file;
      if (!other.empty()) other[(std::size_t{pick} * 977) % other.size()] ^= 0x5A;
      fs.files[kOther] = other;
      const std::vector<const char*> args = {"/f", kOther};
      if ((pick & 0x80) != 0) {
        run_json(fs, args);
      } else {
        run(fs, args);
      }
      require(fs.files[kOther] == other);
      fs.files.erase(kOther);
      break;
    }
    default: {
      run(fs, {"/d", "/g", names.group, "/t", names.type});
      require(fs.files.count(kJournal) == 0);
      require(deletion_stays_inside(file, fs.files[kPath], table, slot));
      // What the deletion left is a file the other modes read as well.
      run(fs, {"/c"});
      return;
    }
  }
  require(fs.files[kPath] == file);
  require(fs.files.size() == 1);
}

// The file a roll-back of `j` must leave, worked out here without the
// store: or nothing when the file does not fit the journal.
bool rolled_back(const kalvero::Journal& j, const Bytes& file, Bytes* result) {
  if (file.size() < std::min(j.size_before, j.size_after) || file.size() > std::max(j.size_before, j.size_after)) {
    return false;
  }
  Bytes out = file;
  for (const kalvero::JournalRegion& r : j.regions) {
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

void fuzz_one(const Bytes& file, const Bytes* journal) {
  kalvero::test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  // What the first run must make of the file and the journal.
  Bytes expected = file;
  bool journal_stays = journal != nullptr;
  if (journal != nullptr) {
    fs.files[kJournal] = *journal;
    kalvero::Journal j;
    const kalvero::JournalState state = kalvero::parse_journal(journal->data(), journal->size(), &j);
    if (state == kalvero::JournalState::CutShort) journal_stays = false;
    if (state == kalvero::JournalState::Complete && kalvero::journal_is_deletion(j) && rolled_back(j, file, &expected)) {
      journal_stays = false;
    }
  }
  // The check opens any file, even one the other modes turn away.
  run(fs, {"/c"});
  require(fs.files[kPath] == expected);
  require((fs.files.count(kJournal) != 0) == journal_stays);
  if (journal_stays) require(fs.files[kJournal] == *journal);
  const std::size_t writes = fs.writes[kPath];
  run(fs, {"/l"});
  run(fs, {"/s"});
  run(fs, {"/s", "/g", "Options", "/t", "Font"});
  run(fs, {"/s", "/g", "Options", "/t", "Printer Device Mode"});
  run(fs, {"/s", "/g", "Mailbox", "/t", "Content Column Info"});
  run(fs, {"/s", "/g", "Mobile Mailbox", "/t", "Generic Pane Info"});
  run(fs, {"/s", "/g", "List", "/t", "Fake Search Collapsed Row"});
  run_json(fs, {"/l"});
  run_json(fs, {"/s"});
  run_json(fs, {"/s", "/g", "Mailbox", "/t", "Content Column Info"});
  run_json(fs, {"/c"});
  require(fs.writes[kPath] == writes);
  // Only /d may write, and it works on this private copy; beside a journal
  // that stays it writes nothing.
  run(fs, {"/d", "/g", "Options", "/t", "Font"});
  run(fs, {"/d", "/g", "Rules", "/t", "Generic Window Position"});
  run_json(fs, {"/d", "/g", "Mailbox", "/t", "Content Column Info"});
  // The file against the example of a clean file, both ways of writing it.
  fs.files[kOther] = fs.files[kPath];
  if (!fs.files[kOther].empty()) fs.files[kOther].back() ^= 0x01;
  run(fs, {"/f", kOther});
  run_json(fs, {"/f", kOther});
  fs.files.erase(kOther);
  if (journal_stays) require(fs.writes[kPath] == writes && fs.files[kJournal] == *journal);
  require(fs.files.count(kJournal) == (journal_stays ? 1u : 0u));
  run(fs, {"/s"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes all(data, data + size);
  const bool plain_file = size >= 2 && data[0] == 'F' && data[1] == 'C';
  const auto has_journal =
      std::search(all.begin(), all.end(), kalvero::JOURNAL_MAGIC.begin(), kalvero::JOURNAL_MAGIC.end()) != all.end();
  if (!plain_file && !has_journal && size >= 1) {
    fuzz_picked(data[0], Bytes(all.begin() + 1, all.end()));
    return 0;
  }
  const auto magic = std::search(all.begin(), all.end(), kalvero::JOURNAL_MAGIC.begin(), kalvero::JOURNAL_MAGIC.end());
  if (magic == all.end()) {
    fuzz_one(all, nullptr);
    return 0;
  }
  const Bytes file(all.begin(), magic);
  Bytes journal(magic, all.end());
  fuzz_one(file, &journal);
  if (journal.size() >= kalvero::JOURNAL_HEAD_SIZE + 4) {
    kalvero::put_u32(&journal[12], static_cast<std::uint32_t>(journal.size()));
    kalvero::put_u32(&journal[journal.size() - 4], kalvero::crc32_update(journal.data(), journal.size() - 4, 0));
    fuzz_one(file, &journal);
  }
  return 0;
}
