// The listing (/l), the full dump (/s) and one record (/s /g /t).
#include "app/mode_support.h"
#include "report/view.h"

namespace kalvero {

RunOutcome run_view(ModeRun& run) {
  const CommandLine& line = run.line;
  const std::string& path = line.config_path;
  run.printer.file(path);
  ReadFile read = read_file(run, run.store, path, Reading::Accepted, {EXIT_FAILED, EXIT_FAILED});
  if (read.refused) return *read.refused;
  if (read.size) run.printer.file_size(*read.size);
  // Borrowed: `read` keeps ownership, so it must live as long as the view uses the handle.
  File* handle = read.file.get();

  const bool full = line.option_flags & OPT_FULL_DUMP;
  const bool list = line.option_flags & OPT_LIST;
  ViewContext view{run.printer, run.store, handle, read.size.value_or(0), {}};
  if (full) print_header_report(view);
  build_record_index(view, full);
  // Sorted before the listing and the record dumps, which both work from this view.
  sort_record_index(view.index);
  if (full || list) print_record_listing(view, !full);

  RunOutcome outcome;
  // A listing stops here, even when the full dump is asked for too. Otherwise a missing record is
  // an error only when a single one was selected; a full dump ignores `shown` and goes on to the
  // deleted records.
  if (!list) {
    const Address a = selected_address(line);
    const bool shown = dump_records(view, full, a.table, a.slot);
    if (full) {
      print_deleted_records(view);
    } else if (!shown) {
      outcome = {EXIT_FAILED, MessageId::RecordNotFound, selection_names(line), std::nullopt};
    }
  }
  handle->close();
  return outcome;
}

}  // namespace kalvero
