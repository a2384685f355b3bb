// The comparison (/f) of two configuration files, record by record.
#include "app/mode_support.h"
#include "report/compare.h"
#include "report/view.h"

namespace kalvero {

// The exit statuses of a comparison: 0 the same, 1 different, 2 a file that
// cannot be opened.
RunOutcome run_compare(ModeRun& run) {
  const CommandLine& line = run.line;
  Store other(run.files, line.other_path);
  // A comparison's 1 says the files differ: a file it cannot read is its 2.
  constexpr ReadStatuses kStatuses{EXIT_COMMAND_LINE, EXIT_COMMAND_LINE};
  // Each file as a view takes it, the second only when the first could be.
  ReadFile a = read_file(run, run.store, line.config_path, Reading::Accepted, kStatuses);
  ReadFile b;
  if (!a.refused) b = read_file(run, other, line.other_path, Reading::Accepted, kStatuses);
  const auto size_of = [](const ReadFile& f) {
    return f.file ? std::optional<std::uint64_t>(f.size.value_or(0)) : std::nullopt;
  };
  run.printer.comparing(line.config_path, size_of(a), line.other_path, size_of(b));
  if (a.refused) return *a.refused;
  if (b.refused) return *b.refused;
  ViewContext first{run.printer, run.store, a.file.get(), a.size.value_or(0), {}};
  ViewContext second{run.printer, other, b.file.get(), b.size.value_or(0), {}};
  std::optional<CompareSelection> only;
  if (line.option_flags & OPT_GROUP_GIVEN) {
    const Address at = selected_address(line);
    only = CompareSelection{at.table, at.slot};
  }
  const std::uint64_t differences = compare_files(run.printer, first, second, only);
  a.file->close();
  b.file->close();
  return counted(differences, MessageId::NoDifferences, MessageId::Differences);
}

}  // namespace kalvero
