// Takes arbitrary bytes as a configuration file and runs the whole program on
// it in-process: a check, the listing, the full dump, selections of present
// and absent records, and a deletion on a private copy.
//
// Bytes from the first journal magic on are a journal planted beside the
// file; it is tried as given and once more with its length and CRC made
// right. A run may write the file only to roll back a journal that is whole,
// is one a deletion writes and fits the file, and then only the journal's
// original bytes; anything else aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.h"
#include "format/format.h"
#include "store/journal.h"
#include "support/memory_fs.h"

namespace {

const char* const kPath = kalvero::test::kMemoryConfigPath;
const char* const kJournal = kalvero::test::kMemoryJournalPath;

using Bytes = std::vector<std::uint8_t>;

int run(kalvero::test::MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  kalvero::StringSink out, err;
  return kalvero::run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
}

void require(bool ok) {
  if (!ok) std::abort();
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
  require(fs.writes[kPath] == writes);
  // Only /d may write, and it works on this private copy; beside a journal
  // that stays it writes nothing.
  run(fs, {"/d", "/g", "Options", "/t", "Font"});
  run(fs, {"/d", "/g", "Rules", "/t", "Generic Window Position"});
  if (journal_stays) require(fs.writes[kPath] == writes && fs.files[kJournal] == *journal);
  require(fs.files.count(kJournal) == (journal_stays ? 1u : 0u));
  run(fs, {"/s"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes all(data, data + size);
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
