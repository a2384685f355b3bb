// The rollback journal of a write, and the lock that goes with it.
//
// Before a plan (store/plan.h) is written to the configuration file, the
// applier puts, beside it in "<file>-journal", every region it will change
// with the bytes the region holds now and the bytes it will hold, and makes
// that durable. Then it writes the file in place, makes it durable, and
// removes the journal: the removal is the moment the write is done. A
// journal found later, while nobody holds the file's exclusive lock, is what
// a write cut off left; rolling it back gives the file as it was before.
//
// Journal layout, little-endian:
//   0   magic, 8 bytes
//   8   version (2; 1 as version 1.0 wrote it), u16
//   10  number of regions, u16 (at least 1)
//   12  length of the whole journal, u32 (at most JOURNAL_MAX_SIZE)
//   16  the file's size before the write, u64
//   24  the file's size after it, u64
//   32  each region: offset u32, length u32 (at least 1), the original
//       bytes, the new bytes
//       (version 2 only) the operation: its length u8 (1 to 32), its bytes
//   end CRC-32 of everything before it, u32
//
// A journal is read as hostile input: every count and length is checked
// against the bytes there are before anything is done with it; a journal is
// rolled back only when its plan keeps the rules every plan keeps and the
// file fits it, and no journal is written that would not be.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/file_api.h"
#include "store/plan.h"

namespace kalvero {

inline constexpr int LOCK_WAIT_MS = 5000;

inline constexpr std::array<std::uint8_t, 8> JOURNAL_MAGIC = {'K', 'L', 'V', 'J', 'R', 'N', 'L', 0x1A};
inline constexpr std::uint16_t JOURNAL_VERSION = 2;
inline constexpr std::uint16_t JOURNAL_VERSION_1 = 1;  // no operation recorded
inline constexpr std::size_t JOURNAL_MAX_OPERATION = PLAN_MAX_OPERATION;
inline constexpr std::size_t JOURNAL_HEAD_SIZE = 32;
inline constexpr std::size_t JOURNAL_MAX_REGIONS = PLAN_MAX_CHANGES;
// Room for any plan the rules let through: a header, every table and ten
// bytes of each of the most record headers a count of regions can name.
inline constexpr std::size_t JOURNAL_MAX_SIZE = std::size_t{1} << 22;

struct JournalRegion {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> original;  // what the file holds there before
  std::vector<std::uint8_t> updated;   // and after; as long as `original`
};

struct Journal {
  std::uint16_t version = JOURNAL_VERSION;
  // The operation that wrote it ("delete"); empty in a version-1 journal.
  std::string operation;
  std::uint64_t size_before = 0;
  std::uint64_t size_after = 0;
  std::vector<JournalRegion> regions;
};

// "<config_path>-journal".
std::string journal_path(const std::string& config_path);

std::vector<std::uint8_t> encode_journal(const Journal& journal);

enum class JournalState {
  Complete,  // magic, lengths and CRC right; `journal` filled
  CutShort,  // our magic (or a prefix of it, or nothing), but fewer bytes than it declares
  Damaged,   // our magic, but the rest does not hold together
  Foreign,   // not a journal: it does not begin with our magic
};
JournalState parse_journal(const std::uint8_t* data, std::size_t size, Journal* journal);

// The plan the journal records: its regions as changes, in order, and its
// operation; a version-1 journal's is "delete", the only one version 1.0
// wrote.
WritePlan journal_plan(const Journal& journal);
// The operation the journal records: "delete" for version 1.
Operation journal_operation(const Journal& journal);

// True when the journal's plan keeps the rules (plan_keeps_rules) on the
// file as it was before: `file` with the journal's original bytes put back.
// A journal names no record IDs; a status word's record is the one its
// header names. It is judged as a journal (PlanOf::Journal): by the rules
// an earlier version wrote it under, not by what a mode's plan must spare,
// so that every journal a run left can still be rolled back.
bool journal_keeps_rules(const Journal& journal, File& file);

// True when the file still fits the journal: its size between the sizes
// before and after, and every byte of every region below the size before
// holding either its original or its new value.
bool journal_fits(const Journal& journal, File& file);

enum class JournaledWrite {
  Written,      // in the file, durable, journal gone
  NotWritten,   // the file is as it was (any bytes written were put back)
  HalfChanged,  // neither: the journal stays for the next run to roll back
};
// Writes the journal, then the regions' new bytes into the open read-write
// file, as described above. A journal the next run would not roll back (not
// of the current version, longer than JOURNAL_MAX_SIZE, or breaking the
// rules: journal_keeps_rules) is NotWritten, and nothing is touched. When
// the journal cannot be created, *not_created gets the system's reason. When
// a write that was begun is not Written, *not_updated gets the system's
// reason for the first write, truncation or sync (of the journal or of the
// file) that failed; it is left empty when none did (a directory entry that
// could not be removed or made durable, for which the system gives none).
JournaledWrite write_journaled(FileSystem& files, const std::string& config_path, File& file,
                               const Journal& journal, std::string* not_created = nullptr,
                               std::string* not_updated = nullptr);

enum class Recovery {
  None,       // no journal
  Removed,    // a journal cut short: the file was never written; journal removed
  RolledBack,         // the file is as it was before the interrupted write
  Mismatch,           // a journal that is damaged, breaks the rules or does not fit the file: nothing written
  RollBackUnwritten,  // the roll-back could not be written: the file stays half-changed
  InTheWay,   // a file of the journal's name that is no journal: left alone
  Busy,       // the lock was not had within LOCK_WAIT_MS
};

struct Guarded {
  std::unique_ptr<File> file;  // nullptr: the file cannot be opened (or Busy)
  Recovery recovery = Recovery::None;
  std::string reason;  // the system's reason when the file did not open
  // For RolledBack and RollBackUnwritten: the operation of the interrupted
  // change (journal_operation).
  Operation rolled_back = Operation::None;
};

// Opens the configuration file and takes its lock before reading anything:
// shared for ReadOnly, exclusive for ReadWrite (held until the file is
// closed). A journal beside it is dealt with under the exclusive lock first.
Guarded open_guarded(FileSystem& files, const std::string& config_path, OpenMode mode);

}  // namespace kalvero
