#include "app/driver.h"

#include "app/long_options.h"
#include "app/messages.h"
#include "format/catalog.h"
#include "app/parser.h"
#include "app/run_state.h"
#include "app/suggest.h"
#include "report/check.h"
#include "report/compare.h"
#include "report/echo_printer.h"
#include "report/json_printer.h"
#include "report/text_printer.h"
#include "report/view.h"
#include "store/delete.h"
#include "store/journal.h"
#include "store/store.h"

namespace kalvero {

namespace {

// What a run writes on standard error about what an interrupted deletion
// left beside the file.
constexpr const char* kRestored = "Restored %s from an interrupted deletion.\n";
constexpr const char* kHalfChanged =
    "WARNING: %s was left half-changed by an interrupted deletion; run KALVERO on it with write access to restore "
    "it.\n";
constexpr const char* kJournalMismatch =
    "WARNING: %s does not fit the file beside it, which was changed since; nothing was restored, and it is kept "
    "for a person to look at.\n";

// Says on standard error what the run found left by an interrupted deletion;
// true when that is a problem of the file.
bool report_recovery(const RunState& state, const std::string& path, Recovery recovery) {
  if (state.error_sink == nullptr) return false;
  Output err(state.error_sink);
  if (recovery == Recovery::Restored) err.printf(kRestored, path.c_str());
  if (recovery == Recovery::ReadOnly) err.printf(kHalfChanged, path.c_str());
  if (recovery == Recovery::Mismatch) err.printf(kJournalMismatch, journal_path(path).c_str());
  err.flush();
  return recovery == Recovery::ReadOnly || recovery == Recovery::Mismatch;
}

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string default_config_path(FileSystem& files) {
  const std::optional<std::string> dir = files.current_directory();
  if (!dir || dir->empty()) return "dorvel.cfg";
  std::string path = *dir;
  if (path.back() != kSeparator) path += kSeparator;
  return path + "dorvel.cfg";
}

// The table and slot a selection addresses: numbers name them directly; a
// mobile group names the mobile slot of its type in the table it shares.
struct Address {
  int table;
  int slot;
};
Address selected_address(const RunState& s) {
  if (s.group_by_number) return {s.selected_group, s.selected_type};
  if (s.selected_group > kMobileGroupBase) {
    return {mobile_group_table(s.selected_group), s.selected_type + kMobileSlotBit};
  }
  return {s.selected_group, s.selected_type};
}

// The identifier, group name and type name a selection is reported under.
// A selection by numbers is reported under the names the listing gives
// that slot.
RecordNames selection_names(const RunState& s) {
  const Address a = selected_address(s);
  const unsigned id = static_cast<std::uint16_t>(make_record_id(a.table, a.slot));
  if (s.group_by_number) {
    const DisplayNames listed = record_display_names(a.table, a.slot);
    return {id, listed.group, listed.type};
  }
  const int type_index = s.selected_group == 0 ? s.selected_type : s.selected_type + kFirstViewType;
  return {id, group_names[s.selected_group], type_names[type_index]};
}

int run_view(RunState& state, Store& store, Printer& printer) {
  printer.file(state.config_path);
  Guarded guarded = open_guarded(store.files(), state.config_path, OpenMode::ReadOnly);
  if (guarded.recovery == Recovery::Busy) {
    printer.in_use(state.config_path);
    return EXIT_FAILED;
  }
  report_recovery(state, state.config_path, guarded.recovery);
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) {
    printer.failed_to_open(state.config_path);
    printer.open_failure(state.config_path, store.open_failure());
    return EXIT_FAILED;
  }
  if (handle->seek_end()) {
    const std::optional<std::uint64_t> end = handle->tell();
    state.file_size = end ? *end : 0;
    if (end) printer.file_size(*end);
  }
  // Loads the header into the store's cache; the reports read it from there
  // whether or not it passed its checks.
  store.load_header(handle.get());

  const bool full = state.option_flags & OPT_FULL_DUMP;
  const bool list = state.option_flags & OPT_LIST;
  ViewContext view{printer, store, handle.get(), state.file_size, {}};
  if (full) print_header_report(view);
  build_record_index(view, full);
  sort_record_index(view.index);
  if (full || list) print_record_listing(view);

  int status = EXIT_OK;
  if (!list) {
    const Address a = selected_address(state);
    if (dump_records(view, full, a.table, a.slot)) state.record_shown = 1;
    if (full) {
      print_deleted_records(view);
    } else if (state.record_shown == 0) {
      printer.record_not_found(selection_names(state));
      status = EXIT_FAILED;
    }
  }
  handle->close();
  return status;
}

int run_check(RunState& state, FileSystem& files, Printer& printer) {
  printer.file(state.config_path);
  // Opened as it is: a file the store would reject is what needs checking.
  Guarded guarded = open_guarded(files, state.config_path, OpenMode::ReadOnly);
  if (guarded.recovery == Recovery::Busy) {
    printer.in_use(state.config_path);
    return EXIT_FAILED;
  }
  const std::uint64_t left_over = report_recovery(state, state.config_path, guarded.recovery) ? 1 : 0;
  std::unique_ptr<File> file = std::move(guarded.file);
  std::optional<std::uint64_t> size;
  if (file && file->seek_end()) size = file->tell();
  if (!size) {
    printer.failed_to_open(state.config_path);
    if (file) {
      printer.open_failure(state.config_path, OpenFailure{OpenFailure::Kind::System, "its size cannot be read"});
    } else {
      printer.open_failure(state.config_path, failure_to_open(files, state.config_path, guarded.reason));
    }
    return EXIT_FAILED;
  }
  printer.file_size(*size);
  const std::uint64_t problems = check_file(printer, *file, *size) + left_over;
  file->close();
  printer.check_result(problems);
  return problems == 0 ? EXIT_OK : EXIT_FAILED;
}

int run_delete(RunState& state, Store& store, Printer& printer) {
  if (state.selected_group < 0 || state.selected_type < 0) {
    printer.invalid_record();
    return EXIT_FAILED;
  }
  const RecordNames n = selection_names(state);
  const Address a = selected_address(state);
  Recovery recovery = Recovery::None;
  const DeleteResult result = delete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF, &recovery);
  if (recovery != Recovery::ReadOnly) report_recovery(state, state.config_path, recovery);
  DeleteOutcome outcome = DeleteOutcome::NotUpdated;
  switch (result) {
    case DeleteResult::Deleted:
      outcome = DeleteOutcome::Deleted;
      break;
    case DeleteResult::NotFound:
      outcome = DeleteOutcome::NotFound;
      break;
    case DeleteResult::OpenFailed:
      outcome = DeleteOutcome::OpenFailed;
      break;
    case DeleteResult::Busy:
      outcome = DeleteOutcome::Busy;
      break;
    case DeleteResult::InTheWay:
      outcome = DeleteOutcome::InTheWay;
      break;
    case DeleteResult::ReadOnly:
      outcome = DeleteOutcome::ReadOnly;
      break;
    case DeleteResult::HalfChanged:
      outcome = DeleteOutcome::HalfChanged;
      break;
    case DeleteResult::NotUpdated:
    case DeleteResult::Mismatch:
      outcome = DeleteOutcome::NotUpdated;
      break;
  }
  printer.deletion(outcome, n, state.config_path);
  if (outcome == DeleteOutcome::OpenFailed) printer.open_failure(state.config_path, store.open_failure());
  return outcome == DeleteOutcome::Deleted ? EXIT_OK : EXIT_FAILED;
}

// Opens a file for a comparison as a view run opens it, under its lock and
// after what an interrupted deletion left is dealt with: its size taken and
// its header loaded into its store's cache.
std::unique_ptr<File> open_for_view(const RunState& state, Store& store, const std::string& path,
                                    std::uint64_t& size, bool& busy) {
  Guarded guarded = open_guarded(store.files(), path, OpenMode::ReadOnly);
  busy = guarded.recovery == Recovery::Busy;
  if (busy) return nullptr;
  report_recovery(state, path, guarded.recovery);
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) return nullptr;
  size = 0;
  if (handle->seek_end()) size = handle->tell().value_or(0);
  store.load_header(handle.get());
  return handle;
}

// The exit statuses of a comparison: 0 the same, 1 different, 2 a file that
// cannot be opened.
int run_compare(RunState& state, FileSystem& files, Store& store, Printer& printer) {
  Store other(files, state.other_path);
  std::uint64_t size_a = 0, size_b = 0;
  bool busy = false;
  std::unique_ptr<File> a = open_for_view(state, store, state.config_path, size_a, busy);
  std::unique_ptr<File> b = a ? open_for_view(state, other, state.other_path, size_b, busy) : nullptr;
  const auto size_of = [](const std::unique_ptr<File>& f, std::uint64_t size) {
    return f ? std::optional<std::uint64_t>(size) : std::nullopt;
  };
  printer.comparing(state.config_path, size_of(a, size_a), state.other_path, size_of(b, size_b));
  if (!a || !b) {
    const std::string& path = a ? state.other_path : state.config_path;
    if (busy) {
      printer.in_use(path);
    } else {
      printer.failed_to_open(path);
      printer.open_failure(path, (a ? other : store).open_failure());
    }
    return EXIT_COMMAND_LINE;
  }
  ViewContext first{printer, store, a.get(), size_a, {}};
  ViewContext second{printer, other, b.get(), size_b, {}};
  std::optional<CompareSelection> only;
  if (state.option_flags & OPT_GROUP_GIVEN) {
    const Address at = selected_address(state);
    only = CompareSelection{at.table, at.slot};
  }
  const std::uint64_t differences = compare_files(printer, first, second, only);
  a->close();
  b->close();
  printer.compare_result(differences);
  return differences == 0 ? EXIT_OK : EXIT_FAILED;
}

// The file a deletion works on and its size beforehand, for the document
// (the text names the file only in its result line).
void announce_file(const RunState& state, FileSystem& files, Printer& printer) {
  printer.file(state.config_path);
  std::unique_ptr<File> file = files.open(state.config_path, OpenMode::ReadOnly);
  if (!file || !file->seek_end()) return;
  if (const std::optional<std::uint64_t> size = file->tell()) printer.file_size(*size);
  file->close();
}

// What the document of a run names it.
Command command_of(RunMode mode, std::uint16_t flags) {
  switch (mode) {
    case RunMode::Help:
      return Command::Help;
    case RunMode::Error:
      return Command::Error;
    case RunMode::Delete:
      return Command::Delete;
    case RunMode::Check:
      return Command::Check;
    case RunMode::Compare:
      return Command::Compare;
    case RunMode::View:
      break;
  }
  if (flags & OPT_LIST) return Command::List;
  return (flags & OPT_FULL_DUMP) ? Command::Dump : Command::Show;
}

}  // namespace

int run_program(int argc, const char* const* argv, FileSystem& files, OutputSink& standard_output,
                OutputSink& standard_error) {
  const LongOptions line = read_long_options(argc, argv);
  if (line.version) return print_version(standard_output);

  RunState state;
  state.config_path = default_config_path(files);
  state.error_sink = &standard_error;

  const int result = parse_command_line(line.argc(), line.argv.data(), state, files);
  // The store works on the file the command line names.
  Store store(files, state.config_path);
  if (!state.output_failure.empty()) {
    Output err(&standard_error);
    err.write(state.output_failure);
    err.flush();
    return EXIT_OUTPUT;
  }

  RunMode mode;
  if (result != 0) {
    mode = RunMode::Error;
  } else if (state.option_flags & OPT_HELP) {
    mode = RunMode::Help;
  } else if (state.option_flags & OPT_CHECK) {
    mode = RunMode::Check;
  } else if (state.option_flags & OPT_COMPARE) {
    mode = RunMode::Compare;
  } else if (state.option_flags & (OPT_SHOW | OPT_LIST)) {
    mode = RunMode::View;
  } else if (state.option_flags & OPT_DELETE) {
    mode = RunMode::Delete;
  } else {
    mode = RunMode::Help;
  }

  OutputSink* sink = state.output_file ? state.output_file.get() : &standard_output;
  Output out(sink);
  TextPrinter text(out);
  const std::unique_ptr<Printer> json = line.json ? make_json_printer(out) : nullptr;
  Printer& report = json ? *json : static_cast<Printer&>(text);
  // With the report in an /o file, the lines of a failure reach the terminal too.
  Output err(&standard_error);
  EchoPrinter echo(report, err, state.output_file != nullptr);
  Printer& printer = echo;
  printer.begin(command_of(mode, state.option_flags));
  int status = EXIT_OK;
  switch (mode) {
    case RunMode::Help:
      printer.usage(message_table[MESSAGE_USAGE]);
      break;
    case RunMode::Error:
      printer.command_error(message_table[-result], state.error_text);
      status = EXIT_COMMAND_LINE;
      break;
    case RunMode::Delete:
      if (line.json) announce_file(state, files, printer);
      status = run_delete(state, store, printer);
      break;
    case RunMode::View:
      status = run_view(state, store, printer);
      break;
    case RunMode::Check:
      status = run_check(state, files, printer);
      break;
    case RunMode::Compare:
      status = run_compare(state, files, store, printer);
      break;
  }
  printer.end(status);
  if (!out.close()) status = EXIT_OUTPUT;
  err.flush();
  write_suggestions(standard_error, state.suggested_names);
  return status;
}

}  // namespace kalvero
