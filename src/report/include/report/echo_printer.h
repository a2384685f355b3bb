// The printer a run talks to: it passes everything on to the report's
// printer, and writes to standard error what the person at the terminal must
// see even when the report goes to a file: why a file cannot be used, and,
// when asked to, a copy of each line that tells of a failure of the run (the
// ERROR: lines, "Failed to open", the record not found, a deletion that did
// not happen).
#pragma once

#include "io/output.h"
#include "report/printer.h"
#include "report/text_printer.h"

namespace kalvero {

class EchoPrinter final : public Printer {
 public:
  // `standard_error` stays the caller's to flush.
  EchoPrinter(Printer& report, Output& standard_error, bool echo_failures)
      : report_(report), errors_(standard_error), echo_failures_(echo_failures) {}

  FieldSink& field_sink() override { return report_.field_sink(); }
  void field(const Field& f) override { report_.field(f); }
  void begin_group(GroupKind kind, std::uint32_t index) override { report_.begin_group(kind, index); }
  void end_group() override { report_.end_group(); }

  void begin(Command command) override { report_.begin(command); }
  void usage(const char* text) override { report_.usage(text); }
  void command_error(const char* words, std::string_view argument) override;
  void file(std::string_view path) override { report_.file(path); }
  void file_size(std::uint64_t size) override { report_.file_size(size); }
  void failed_to_open(std::string_view path) override;
  void open_failure(std::string_view path, const OpenFailure& why) override;
  void end(int exit_status) override { report_.end(exit_status); }

  void in_use(std::string_view path) override;
  void file_header(HeaderBytes header, std::optional<std::uint64_t> file_ends) override {
    report_.file_header(header, file_ends);
  }
  void table_section(const TableSection& section) override { report_.table_section(section); }
  void listing(std::span<const IndexEntry> records) override { report_.listing(records); }

  void record_begin(const IndexEntry& entry, RecordHeaderBytes header,
                    std::optional<std::uint64_t> file_ends) override {
    report_.record_begin(entry, header, file_ends);
  }
  void record_data_cut(std::uint64_t file_ends, std::uint64_t inside, std::uint32_t length) override {
    report_.record_data_cut(file_ends, inside, length);
  }
  void record_end() override { report_.record_end(); }
  void record_not_found(const RecordNames& names) override;

  void deleted_begin(bool any) override { report_.deleted_begin(any); }
  void deleted_record(std::uint32_t position, RecordHeaderBytes header, std::uint32_t block_length) override {
    report_.deleted_record(position, header, block_length);
  }
  void deleted_end() override { report_.deleted_end(); }

  void problem(const Problem& problem) override { report_.problem(problem); }
  void check_result(std::uint64_t problems) override { report_.check_result(problems); }

  void comparing(std::string_view first, std::optional<std::uint64_t> first_size, std::string_view second,
                 std::optional<std::uint64_t> second_size) override {
    report_.comparing(first, first_size, second, second_size);
  }
  void compare_header(const Field& first, const Field& second) override { report_.compare_header(first, second); }
  void compare_record(const IndexEntry* first, const IndexEntry* second) override {
    report_.compare_record(first, second);
  }
  void compare_field(const Field* first, const Field* second) override { report_.compare_field(first, second); }
  void compare_record_end() override { report_.compare_record_end(); }
  void compare_result(std::uint64_t differences) override { report_.compare_result(differences); }

  void invalid_record() override;
  void deletion(DeleteOutcome outcome, const RecordNames& names, std::string_view path) override;

 private:
  Printer& report_;
  TextPrinter errors_;  // standard error takes text, whatever the report's form
  bool echo_failures_;
};

}  // namespace kalvero
