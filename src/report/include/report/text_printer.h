// The text printer: the reports as people read them. Every character of the
// text output, its blanks, brackets, joiners and newlines, is written here.
#pragma once

#include <cstdint>

#include "io/output.h"
#include "report/printer.h"

namespace kalvero {

class TextPrinter final : public Printer {
 public:
  explicit TextPrinter(Output& out) : out_(out) {}

  void field(const Field& f) override;
  void begin_group(GroupKind kind, std::uint32_t index) override;
  void end_group() override {}

  void begin(Command command) override;
  void usage(const char* text) override;
  void command_error(const char* words, std::string_view argument) override;
  void file(std::string_view path) override;
  void file_size(std::uint64_t) override {}
  void failed_to_open(std::string_view path) override;
  void end(int) override {}

  void file_header(const FileHeader& header) override;
  void table_section(const TableSection& section) override;
  void listing(std::span<const IndexEntry> records) override;

  void record_begin(const IndexEntry& entry, const RecordHeader& header) override;
  void record_end() override;
  void record_not_found(const RecordNames& names) override;

  void deleted_begin(bool any) override;
  void deleted_record(std::uint32_t position, const RecordHeader& header, std::uint32_t block_length) override;
  void deleted_end() override;

  void problem(const Problem& problem) override;
  void check_result(std::uint64_t problems) override;

  void invalid_record() override;
  void deletion(DeleteOutcome outcome, const RecordNames& names, std::string_view path) override;

  // What follows a value on its dump line: the room, the bracketed name and
  // the newline. `gap` and `gap_always` are the row's.
  static void write_note(Output& out, const Note& note, std::uint8_t gap, bool gap_always);

  // A structure of the check in the report's words.
  static std::string structure_words(const Structure& s);
  // A problem's message in the report's words.
  static std::string problem_words(const Problem& p);

 private:
  void record_line(const char* format, const RecordNames& names);

  Output& out_;
  Command command_ = Command::Help;
  bool text_shown_ = false;  // a control text of the current record is out

  // The last offset a dump line showed, as its digits followed by blanks:
  // the next line's offset is mostly a few bytes on, and only its last two
  // digits change.
  char* put_offset(char* p, std::uint32_t offset);
  std::uint32_t shown_offset_ = 0;
  unsigned shown_offset_digits_ = 1;
  char shown_offset_text_[16] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

}  // namespace kalvero
