// The printer interfaces: everything a run reports, handed over as data. The
// walks (the structure report, the listing, the record dumps, the deleted
// records, the check, the comparison) feed the report printer; the driver
// tells a run printer, which is one too, the run's start, its file and how it
// ends. A printer turns it into one output form and owns every character of
// it. The text printer writes the reports people read; a second printer can
// write the same walk another way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decode/field.h"
#include "decode/headers.h"
#include "format/format.h"
#include "report/messages.h"
#include "store/plan.h"
#include "store/problems.h"

namespace kalvero {

// The word a text report's line naming its file begins with.
enum class Heading : std::uint8_t { Viewing, Checking, Repairing, Changing };

// What the run does, as its report says it: the name of its command in the
// JSON document, and its text report's heading. A mode's row (app/modes.h)
// gives its own; these are the ones the printers know by name.
struct Command {
  const char* name;
  Heading heading = Heading::Viewing;
  bool operator==(const Command& o) const { return std::string_view(name) == o.name && heading == o.heading; }

  static const Command List, Dump, Show, Check, Delete, Help, Error, Compare, Version, Undelete, Repair;
};
inline constexpr Command Command::List{"list"};
inline constexpr Command Command::Dump{"dump"};
inline constexpr Command Command::Show{"show"};
inline constexpr Command Command::Check{"check", Heading::Checking};
inline constexpr Command Command::Delete{"delete"};
inline constexpr Command Command::Help{"help"};
inline constexpr Command Command::Error{"error"};
inline constexpr Command Command::Compare{"compare"};
inline constexpr Command Command::Version{"version"};
inline constexpr Command Command::Undelete{"undelete"};
inline constexpr Command Command::Repair{"repair", Heading::Repairing};

// One present record: a slot whose offset is not 0.
struct IndexEntry {
  std::uint32_t offset;  // its RecordHeader; compared as signed
  std::uint16_t length;  // its data length, from the slot
  std::uint16_t table;
  std::uint16_t slot;
  bool past_end = false;  // its header and data do not lie wholly inside the file
};

// One table section of the structure report.
struct TableSection {
  int table;
  std::uint32_t at;          // the header's entry for the table
  std::int32_t length;       // the distance to the next table named in the header
  bool present;              // the entry names a table (it is above 0)
  std::span<const std::uint8_t> bytes;  // the bytes of the table that could be read
  // Set when the file ends inside the table: where, and how many of its
  // slots lie wholly inside the file.
  std::optional<std::uint64_t> file_ends;
  int slots_inside = SLOT_COUNT;
  // The table begins at or past the end of the file: no slot of it is read.
  bool past_end = false;
};

// What a repair does with a problem of the check, in the report's words:
// what it did or would do, or why the problem is left.
enum class RepairState : std::uint8_t { Repaired, WouldRepair, Left };
struct RepairLine {
  RepairState state = RepairState::Left;
  std::string action;  // what the plan does; empty for a problem left
  std::string reason;  // why it is left; empty otherwise
};

// A structure of the check in the report's words.
std::string structure_words(const Structure& s);
// A problem's message in the report's words.
std::string problem_words(const Problem& p);

class Printer : public FieldSink {
 public:
  // Where a record's fields go: the printer itself, or, for a printer that
  // passes everything on, the one it passes them to, so that the walk of a
  // record's fields makes one call a field.
  virtual FieldSink& field_sink() { return *this; }

  // The structure report.
  // `file_ends` is set when the file ends inside the header; the bytes
  // after that point hold 0.
  virtual void file_header(HeaderBytes header, std::optional<std::uint64_t> file_ends) = 0;
  virtual void table_section(const TableSection& section) = 0;
  // The listing, in file order. `header_file_ends` is set when the file
  // ends inside its header and the listing stands on its own, without the
  // structure report that would say so.
  virtual void listing(std::span<const IndexEntry> records, std::optional<std::uint64_t> header_file_ends) = 0;

  // One record dump: its title and header block, then its data fields
  // through the FieldSink, then its end. `file_ends` is set when the file
  // ends inside the record's 20-byte header (the bytes after it hold 0).
  virtual void record_begin(const IndexEntry& entry, RecordHeaderBytes header,
                            std::optional<std::uint64_t> file_ends) = 0;
  // After the fields of a record whose data runs past the end of the file:
  // where the file ends, and how many of the data bytes lie inside it.
  virtual void record_data_cut(std::uint64_t file_ends, std::uint64_t inside, std::uint32_t length) = 0;
  virtual void record_end() = 0;
  // In place of a record's dump, when its header begins at or past the end
  // of the file, which ends at `file_ends`: it has no header and no fields
  // to show.
  virtual void record_past_end(const IndexEntry& entry, std::uint64_t file_ends) = 0;
  // After the record dumps of a run, whether or not any record was dumped.
  virtual void records_end() = 0;

  // The deleted-records report; `restorable` when an undeletion of the slot
  // its record ID addresses would restore exactly this record.
  virtual void deleted_begin(bool any) = 0;
  virtual void deleted_record(std::uint32_t position, RecordHeaderBytes header, std::uint32_t block_length,
                              bool restorable) = 0;
  virtual void deleted_end() = 0;

  // The check.
  virtual void problem(const Problem& problem) = 0;
  // After the last problem, whether or not any was found.
  virtual void check_end() = 0;

  // The repair: each problem of the check, in ascending offset, with what
  // the repair does with it; then the plan of all its changes (none when
  // it has none), once.
  virtual void repair(const Problem& problem, const RepairLine& line) = 0;
  virtual void repair_plan(const WritePlan& plan, const FileHeader& header, bool shown) = 0;

  // A comparison of two files: their paths and sizes (none for a file that
  // cannot be opened); the header fields that differ (compared_header_rows);
  // then each record with a difference (one of the entries is nullptr when
  // only one file holds the record), its differing fields (nullptr on the
  // side that lacks the field) and its end; and the end of the comparison.
  // A record both files hold that runs past the end of either is one
  // difference, told by compare_cut_short (`in_first`: it runs past the end
  // of the configuration file) in place of compare_record and its fields.
  virtual void comparing(std::string_view first, std::optional<std::uint64_t> first_size, std::string_view second,
                         std::optional<std::uint64_t> second_size) = 0;
  virtual void compare_header(const Field& first, const Field& second) = 0;
  virtual void compare_record(const IndexEntry* first, const IndexEntry* second) = 0;
  virtual void compare_cut_short(const IndexEntry& entry, bool in_first) = 0;
  virtual void compare_field(const Field* first, const Field* second) = 0;
  virtual void compare_record_end() = 0;
  virtual void compare_end() = 0;
};

// The record a deletion addressed: its table and slot, the names it was
// addressed by, and the offset and length its slot gives, when the slot
// names a record. For an undeletion: the deleted record chosen, and the
// length its data proves.
struct AddressedRecord {
  int table = 0;
  int slot = 0;
  std::string group;
  std::string type;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint16_t> length;
};

// The printer of a whole run: the report, and around it the run's start, the
// file it works on, and how it ends.
class RunPrinter : public Printer {
 public:
  virtual void begin(Command command) = 0;
  // The file a run works on; its size once it is open.
  virtual void file(std::string_view path) = 0;
  virtual void file_size(std::uint64_t size) = 0;
  // The record a deletion or an undeletion addressed, once it is done or
  // refused.
  virtual void addressed_record(const AddressedRecord& record) = 0;
  // What a dry run would change: the plan, and the file header as the file
  // holds it, which names the tables the plan changes.
  virtual void plan(const WritePlan& plan, const FileHeader& header) = 0;
  // The run's last words: its message, in the words of the message table.
  virtual void end(const RunOutcome& outcome) = 0;
};

// The words between the parts of a value's name: " & ", "|" or " | ".
std::string_view joiner_text(Joiner joiner);

// What a part of a record's data is called: "Font Entry", "Control", "Text",
// "Pane", "Slider", "Column" (and a structure's entry: "Index Entry", "Slot",
// "Deleted Record").
const char* group_label(GroupKind kind);

}  // namespace kalvero
