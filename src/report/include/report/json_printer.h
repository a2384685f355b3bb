// The JSON printer: the same walk as the text reports, written as one JSON
// document for scripts. The document is written as the walk goes, so a run
// holds no more of it than the current field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/output.h"
#include "report/printer.h"

namespace kalvero {

// The name and version of the document format; a new version is made only
// when a member is renamed or removed.
inline constexpr const char* kJsonFormat = "kalvero/1";

std::unique_ptr<RunPrinter> make_json_printer(Output& out);

// What the counts of a run over several files count: files without and with
// problems (a check, a repair), the same and different (a comparison), read
// (a listing, a dump), changed and refused (a mode that changes files).
enum class SummaryKind : std::uint8_t { Checked, Compared, Read, Changed };

// The counts of a run over several files: how many files, and how many of
// them ended each way; a file that could not be opened or read is counted
// as such whatever the mode. A run cut short by a signal says so.
struct FilesSummary {
  SummaryKind kind = SummaryKind::Checked;
  std::uint64_t files = 0;
  std::uint64_t good = 0;
  std::uint64_t bad = 0;
  std::uint64_t unreadable = 0;
  bool interrupted = false;
};
// The last line of such a run with /j: a document of its own, on one line,
// whose result is `outcome` (the summary's message and the run's status).
void write_summary_document(Output& out, const FilesSummary& summary, const RunOutcome& outcome);

// Appends the bytes of a text from the file, read as Windows-1252 (every byte
// is a character: 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for the C1 controls
// of the same number), as UTF-8.
void append_windows_1252(std::string& out, std::string_view bytes);
// Appends `bytes` as UTF-8 with every byte that is no part of a well-formed
// sequence replaced by U+FFFD: for paths and arguments from the command line.
void append_utf8_repaired(std::string& out, std::string_view bytes);

}  // namespace kalvero
