// The text printer: the reports as people read them. Every character of the
// text output, its blanks, brackets, joiners and newlines, is written here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/output.h"
#include "report/printer.h"

namespace kalvero {

class TextPrinter final : public RunPrinter {
 public:
  // `banner`: the run begins with the program's banner; a run over several
  // files has it once, before the first file's report.
  explicit TextPrinter(Output& out, bool banner = true) : out_(out), banner_(banner) {}

  void field(const Field& f) override;
  void begin_group(GroupKind kind, std::uint32_t index) override;
  void end_group() override {}

  void begin(Command command) override;
  // The banner alone, once before the reports of a run over several files.
  static void write_banner(Output& out);
  void file(std::string_view path) override;
  void file_size(std::uint64_t) override {}
  // The deletion's last words name the record.
  void addressed_record(const AddressedRecord&) override {}
  void plan(const WritePlan& plan, const FileHeader& header) override;
  // Why a file cannot be used is no part of the text report: a run writes
  // it to standard error.
  void end(const RunOutcome& outcome) override;

  void file_header(HeaderBytes header, std::optional<std::uint64_t> file_ends) override;
  void table_section(const TableSection& section) override;
  void listing(std::span<const IndexEntry> records, std::optional<std::uint64_t> header_file_ends) override;

  void record_begin(const IndexEntry& entry, RecordHeaderBytes header,
                    std::optional<std::uint64_t> file_ends) override;
  void record_data_cut(std::uint64_t file_ends, std::uint64_t inside, std::uint32_t length) override;
  void record_end() override;
  void record_past_end(const IndexEntry& entry, std::uint64_t file_ends) override;
  void records_end() override {}

  void deleted_begin(bool any) override;
  void deleted_record(std::uint32_t position, RecordHeaderBytes header, std::uint32_t block_length,
                      bool restorable) override;
  void deleted_end() override;

  void problem(const Problem& problem) override;
  void check_end() override {}
  void repair(const Problem& problem, const RepairLine& line) override;
  void repair_plan(const WritePlan& plan, const FileHeader& header, bool shown) override;
  // A plan's title and its changes, each with the bytes it finds and leaves.
  void plan_lines(Output& out, const WritePlan& plan, const FileHeader& header) const;

  void comparing(std::string_view first, std::optional<std::uint64_t>, std::string_view second,
                 std::optional<std::uint64_t>) override;
  void compare_header(const Field& first, const Field& second) override;
  void compare_record(const IndexEntry* first, const IndexEntry* second) override;
  void compare_cut_short(const IndexEntry& entry, bool in_first) override;
  void compare_field(const Field* first, const Field* second) override;
  void compare_record_end() override;
  void compare_end() override;

  // The room a value's formatter needs at the pointer it is given, and a
  // byte more for what follows the value.
  static constexpr std::size_t kValueRoom = 64;
  // A field's value and its name, as its dump line shows them from the value
  // column on and a comparison shows them: the one formatter of a value.
  // Writes at p, inside room for kValueRoom + 1 bytes reserved in `out`, and
  // returns where the text ends, inside room reserved in `out` with a byte to
  // spare, for the caller to commit. A number, date, time or short printable
  // text without a name stays in the room it was given.
  static char* put_value(Output& out, char* p, const Field& f);
  // What follows a value: the room (`gap` blanks) and the bracketed name;
  // the room alone when there is no name and `keeps_room` is set.
  static void write_name(Output& out, const Note& note, std::uint8_t gap, bool keeps_room);

 private:
  // A record dump's first lines: a blank line and its title between rules.
  void record_title(const IndexEntry& entry);
  // A compared record's title line, after the file header's differences;
  // `suffix` follows the slot.
  void compare_title(const IndexEntry& entry, const char* suffix);
  // A compared field's value as its dump line shows it, without the blanks
  // the line may end with.
  void write_compared_value(const Field& f);

  Output& out_;
  bool banner_ = true;
  Command command_ = Command::Help;
  std::string path_;  // the file's name as file() showed it
  // The plan a repair shows after its last words.
  std::string plan_text_;
  bool text_shown_ = false;  // a control text of the current record is out
  bool header_differs_ = false;  // the file header section of a comparison is open
  // Where a compared value is formatted before its trailing blanks go.
  std::unique_ptr<StringSink> scratch_sink_;
  std::unique_ptr<Output> scratch_;

  // The last offset a dump line showed, as its digits followed by blanks:
  // the next line's offset is mostly a few bytes on, and only its last two
  // digits change.
  char* put_offset(char* p, std::uint32_t offset);
  std::uint32_t shown_offset_ = 0;
  unsigned shown_offset_digits_ = 1;
  char shown_offset_text_[16] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

}  // namespace kalvero
