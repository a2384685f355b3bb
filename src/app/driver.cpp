#include "app/driver.h"

#include "app/long_options.h"
#include "app/messages.h"
#include "format/catalog.h"
#include "app/parser.h"
#include "app/run_state.h"
#include "app/suggest.h"
#include "report/check.h"
#include "report/json_printer.h"
#include "report/text_printer.h"
#include "report/view.h"
#include "store/delete.h"
#include "store/store.h"

namespace kalvero {

namespace {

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

// The table and slot a selection addresses: a mobile group g names the
// mobile slot t + 8 of table g - 15.
struct Address {
  int table;
  int slot;
};
Address selected_address(const RunState& s) {
  if (s.selected_group >= 16) return {s.selected_group - 15, s.selected_type + 8};
  return {s.selected_group, s.selected_type};
}

// The identifier, group name and type name a selection is reported under.
RecordNames selection_names(const RunState& s) {
  const Address a = selected_address(s);
  const int type_index = s.selected_group == 0 ? s.selected_type : s.selected_type + 37;
  return {static_cast<unsigned>(static_cast<std::uint16_t>(make_record_id(a.table, a.slot))),
          group_names[s.selected_group], type_names[type_index]};
}

int run_view(RunState& state, Store& store, Printer& printer) {
  printer.file(state.config_path);
  std::unique_ptr<File> handle = store.store_open(OpenMode::ReadOnly);
  if (!handle) {
    printer.failed_to_open(state.config_path);
    return EXIT_FAILED;
  }
  if (handle->seek_end()) {
    const std::optional<std::uint64_t> end = handle->tell();
    state.file_size = end ? static_cast<std::uint32_t>(*end) : 0;
    if (end) printer.file_size(*end);
  }
  // Loads the header into the store's cache; the reports read it from there
  // whether or not it passed its checks.
  store.find_record(handle.get(), 0, nullptr, nullptr);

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
  std::unique_ptr<File> file = files.open(state.config_path, OpenMode::ReadOnly);
  std::optional<std::uint64_t> size;
  if (file && file->seek_end()) size = file->tell();
  if (!size) {
    printer.failed_to_open(state.config_path);
    return EXIT_FAILED;
  }
  printer.file_size(*size);
  const std::uint64_t problems = check_file(printer, *file, *size);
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
  DeleteOutcome outcome;
  switch (delete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF)) {
    case DELETE_OK:
      outcome = DeleteOutcome::Deleted;
      break;
    case DELETE_NOT_FOUND:
      outcome = DeleteOutcome::NotFound;
      break;
    case DELETE_OPEN_FAILED:
      outcome = DeleteOutcome::OpenFailed;
      break;
    default:
      outcome = DeleteOutcome::NotUpdated;
      break;
  }
  printer.deletion(outcome, n, state.config_path);
  return outcome == DeleteOutcome::Deleted ? EXIT_OK : EXIT_FAILED;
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
  Store store(files, state.config_path);

  const int result = parse_command_line(line.argc(), line.argv.data(), state, files, store);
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
  Printer& printer = json ? *json : static_cast<Printer&>(text);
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
  }
  printer.end(status);
  if (!out.close()) status = EXIT_OUTPUT;
  write_suggestions(standard_error, state.suggested_names);
  return status;
}

}  // namespace kalvero
