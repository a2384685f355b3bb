// The text printer: the reports as people read them. Every character of the
// text output, its blanks, brackets, joiners and newlines, is written here.
#pragma once

#include <cstdint>
#include <string>

#include "io/output.h"
#include "report/printer.h"

namespace kalvero {

class TextPrinter final : public RunPrinter {
 public:
  explicit TextPrinter(Output& out) : out_(out) {}

  void field(const Field& f) override;
  void begin_group(GroupKind kind, std::uint32_t index) override;
  void end_group() override {}

  void begin(Command command) override;
  void file(std::string_view path) override;
  void file_size(std::uint64_t) override {}
  // The deletion's last words name the record.
  void addressed_record(const AddressedRecord&) override {}
  // Why a file cannot be used is no part of the text report: a run writes
  // it to standard error.
  void end(const RunOutcome& outcome) override;

  void file_header(const FileHeader& header, std::optional<std::uint64_t> file_ends) override;
  void table_section(const TableSection& section) override;
  void listing(std::span<const IndexEntry> records) override;

  void record_begin(const IndexEntry& entry, const RecordHeader& header,
                    std::optional<std::uint64_t> file_ends) override;
  void record_data_cut(std::uint64_t file_ends, std::uint64_t inside, std::uint32_t length) override;
  void record_end() override;
  void records_end() override {}

  void deleted_begin(bool any) override;
  void deleted_record(std::uint32_t position, const RecordHeader& header, std::uint32_t block_length) override;
  void deleted_end() override;

  void problem(const Problem& problem) override;
  void check_end() override {}

  void comparing(std::string_view first, std::optional<std::uint64_t>, std::string_view second,
                 std::optional<std::uint64_t>) override;
  void compare_header(HeaderDifference what, std::uint32_t first, std::uint32_t second) override;
  void compare_record(const IndexEntry* first, const IndexEntry* second) override;
  void compare_field(const Field* first, const Field* second) override;
  void compare_record_end() override;
  void compare_end() override;

  // A field's value as its dump line shows it, with its name: the line from
  // the value column on, without trailing blanks or the newline.
  static std::string shown_value(const Field& f);

  // What follows a value on its dump line: the room, the bracketed name and
  // the newline. `gap` and `gap_always` are the row's.
  static void write_note(Output& out, const Note& note, std::uint8_t gap, bool gap_always);

 private:
  // A text read from the file, every byte shown as a printable character.
  void write_file_text(std::string_view text);

  Output& out_;
  Command command_ = Command::Help;
  bool text_shown_ = false;  // a control text of the current record is out
  bool header_differs_ = false;  // the file header section of a comparison is open

  // The last offset a dump line showed, as its digits followed by blanks:
  // the next line's offset is mostly a few bytes on, and only its last two
  // digits change.
  char* put_offset(char* p, std::uint32_t offset);
  std::uint32_t shown_offset_ = 0;
  unsigned shown_offset_digits_ = 1;
  char shown_offset_text_[16] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

}  // namespace kalvero
