// The rollback journal of a deletion, and the lock that goes with it.
//
// Before a deletion writes the configuration file it puts, beside it in
// "<file>-journal", every region it will change with the bytes the region
// holds now and the bytes it will hold, and makes that durable. Then it
// writes the file in place, makes it durable, and removes the journal: the
// removal is the moment the deletion is done. A journal found later, while
// nobody holds the file's exclusive lock, is what a deletion cut off left;
// rolling it back gives the file as it was before.
//
// Journal layout, little-endian:
//   0   magic, 8 bytes
//   8   version (2; 1 as version 1.0 wrote it), u16
//   10  number of regions, u16 (1 to 3)
//   12  length of the whole journal, u32
//   16  the file's size before the deletion, u64
//   24  the file's size after it, u64
//   32  each region: offset u32, length u32, the original bytes, the new bytes
//       (version 2 only) the operation: its length u8 (1 to 32), its bytes
//   end CRC-32 of everything before it, u32
//
// A journal is read as hostile input: every length is checked against the
// bytes there are and against what a deletion ever writes before anything is
// done with it, and a journal that does not fit the file is never rolled back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/file_api.h"

namespace kalvero {

inline constexpr int LOCK_WAIT_MS = 5000;

inline constexpr std::array<std::uint8_t, 8> JOURNAL_MAGIC = {'K', 'L', 'V', 'J', 'R', 'N', 'L', 0x1A};
inline constexpr std::uint16_t JOURNAL_VERSION = 2;
inline constexpr std::uint16_t JOURNAL_VERSION_1 = 1;  // no operation recorded
inline constexpr std::size_t JOURNAL_MAX_OPERATION = 32;
inline constexpr std::size_t JOURNAL_HEAD_SIZE = 32;
inline constexpr std::size_t JOURNAL_MAX_REGIONS = 3;    // a status word, a table, the header
// A repair's: the header, its tables and the words of its record headers.
inline constexpr std::size_t JOURNAL_MAX_REPAIR_REGIONS = 512;
inline constexpr std::size_t JOURNAL_MAX_REGION = 776;   // a table
inline constexpr std::size_t JOURNAL_MAX_SIZE = JOURNAL_HEAD_SIZE + JOURNAL_MAX_REPAIR_REGIONS * (8 + 2 * JOURNAL_MAX_REGION) + 1 + JOURNAL_MAX_OPERATION + 4;

struct JournalRegion {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> original;  // what the file holds there before
  std::vector<std::uint8_t> updated;   // and after; as long as `original`
};

struct Journal {
  std::uint16_t version = JOURNAL_VERSION;
  // What wrote it ("delete"); empty in a version-1 journal.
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

// True when the regions are those of a record's deletion: the header, the
// table that names the record, the record's status word going to 0xFFFF,
// the file's size unchanged. The only journal a run writes.
bool journal_is_record_deletion(const Journal& journal);
// True when the regions are those of a repair (operation "repair", the
// file's size unchanged): at most one header change, as a whole with its
// signature and version kept; tables the header names, as wholes; record
// header words (a status word, or bytes 6 to 15) clear of the header; none
// overlapping.
bool journal_is_repair(const Journal& journal);

// True for a journal a run rolls back: a record's deletion, or the header
// and an empty table appended at the old end of the file, which version 1.0
// wrote when a deletion addressed a table the file lacked.
bool journal_is_deletion(const Journal& journal);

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
// file, as described above. A journal that is not a record's deletion
// (journal_is_record_deletion), or is not of the current version with its
// operation named, is NotWritten, and nothing is touched. When
// the journal cannot be created, *not_created gets the system's reason.
JournaledWrite write_journaled(FileSystem& files, const std::string& config_path, File& file,
                               const Journal& journal, std::string* not_created = nullptr);

enum class Recovery {
  None,       // no journal
  Removed,    // a journal cut short: the file was never written; journal removed
  Restored,   // rolled back: the file is as it was before the deletion
  Mismatch,   // a journal that is damaged or does not fit the file: nothing written
  ReadOnly,   // the roll-back could not be written: the file stays half-changed
  InTheWay,   // a file of the journal's name that is no journal: left alone
  Busy,       // the lock was not had within LOCK_WAIT_MS
};

struct Guarded {
  std::unique_ptr<File> file;  // nullptr: the file cannot be opened (or Busy)
  Recovery recovery = Recovery::None;
  std::string reason;  // the system's reason when the file did not open
};

// Opens the configuration file and takes its lock before reading anything:
// shared for ReadOnly, exclusive for ReadWrite (held until the file is
// closed). A journal beside it is dealt with under the exclusive lock first.
Guarded open_guarded(FileSystem& files, const std::string& config_path, OpenMode mode);

}  // namespace kalvero
