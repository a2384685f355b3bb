#include "app/driver.h"

#include "app/messages.h"
#include "format/catalog.h"
#include "app/parser.h"
#include "app/run_state.h"
#include "report/check.h"
#include "report/view.h"
#include "store/delete.h"
#include "store/journal.h"
#include "store/store.h"

namespace kalvero {

namespace {

constexpr const char* kBanner = "KALVERO version 1.0 - Dorvel configuration file utility\n\n";
constexpr const char* kErrorLine = "ERROR: %s: %s.\n";
constexpr const char* kViewing = "Viewing: %s\n\n";
constexpr const char* kChecking = "Checking: %s\n\n";
constexpr const char* kNoProblems = "No problems found.\n";
constexpr const char* kProblems = "%lu problem(s) found.\n";
constexpr const char* kFailedToOpen = "Failed to open %s\n";
constexpr const char* kNotFound = "Record ID %u, group \"%s\", type \"%s\" not found.\n";
constexpr const char* kInvalidRecord = "Invalid Record specified.";
constexpr const char* kDeleted = "Record ID %u, group \"%s\", type \"%s\" deleted.\n";
constexpr const char* kDeleteNotFound = "Unable to delete record ID %u, group \"%s\", type \"%s\" : record not found.\n";
constexpr const char* kDeleteNotUpdated =
    "Unable to delete record ID %u, group \"%s\", type \"%s\" : file could not be updated.\n";
constexpr const char* kDeleteHalfChanged =
    "Unable to delete record ID %u, group \"%s\", type \"%s\" : file is half-changed; the next run will restore it.\n";
constexpr const char* kInUse = "%s is in use by another KALVERO run; nothing was changed.\n";
constexpr const char* kInTheWay = "%s is in the way: a file of that name that KALVERO did not write.\n";
constexpr const char* kRestored = "Restored %s from an interrupted deletion.\n";
constexpr const char* kHalfChanged =
    "WARNING: %s was left half-changed by an interrupted deletion; run KALVERO on it with write access to restore "
    "it.\n";
constexpr const char* kJournalMismatch =
    "WARNING: %s does not fit the file beside it, which was changed since; nothing was restored, and it is kept "
    "for a person to look at.\n";

// Says on standard error what the run found left by an interrupted deletion;
// true when that is a problem of the file.
bool report_recovery(const RunState& state, Recovery recovery) {
  if (state.error_sink == nullptr) return false;
  Output err(state.error_sink);
  if (recovery == Recovery::Restored) err.printf(kRestored, state.config_path.c_str());
  if (recovery == Recovery::ReadOnly) err.printf(kHalfChanged, state.config_path.c_str());
  if (recovery == Recovery::Mismatch) err.printf(kJournalMismatch, journal_path(state.config_path).c_str());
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
struct SelectionNames {
  unsigned id;
  const char* group;
  const char* type;
};
SelectionNames selection_names(const RunState& s) {
  const Address a = selected_address(s);
  const int type_index = s.selected_group == 0 ? s.selected_type : s.selected_type + 37;
  return {static_cast<unsigned>(static_cast<std::uint16_t>(make_record_id(a.table, a.slot))),
          group_names[s.selected_group], type_names[type_index]};
}

int run_view(RunState& state, Store& store, Output& out) {
  out.printf(kViewing, state.config_path.c_str());
  Guarded guarded = open_guarded(store.files(), state.config_path, OpenMode::ReadOnly);
  if (guarded.recovery == Recovery::Busy) {
    out.printf(kInUse, state.config_path.c_str());
    return EXIT_FAILED;
  }
  report_recovery(state, guarded.recovery);
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file));
  if (!handle) {
    out.printf(kFailedToOpen, state.config_path.c_str());
    return EXIT_FAILED;
  }
  if (handle->seek_end()) {
    const std::optional<std::uint64_t> end = handle->tell();
    state.file_size = end ? static_cast<std::uint32_t>(*end) : 0;
  }
  // Loads the header into the store's cache; the reports read it from there
  // whether or not it passed its checks.
  store.find_record(handle.get(), 0, nullptr, nullptr);

  const bool full = state.option_flags & OPT_FULL_DUMP;
  const bool list = state.option_flags & OPT_LIST;
  ViewContext view{out, store, handle.get(), state.file_size, {}};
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
      const SelectionNames n = selection_names(state);
      out.printf(kNotFound, n.id, n.group, n.type);
      status = EXIT_FAILED;
    }
  }
  handle->close();
  return status;
}

int run_check(RunState& state, FileSystem& files, Output& out) {
  out.printf(kChecking, state.config_path.c_str());
  // Opened as it is: a file the store would reject is what needs checking.
  Guarded guarded = open_guarded(files, state.config_path, OpenMode::ReadOnly);
  if (guarded.recovery == Recovery::Busy) {
    out.printf(kInUse, state.config_path.c_str());
    return EXIT_FAILED;
  }
  const std::uint64_t left_over = report_recovery(state, guarded.recovery) ? 1 : 0;
  std::unique_ptr<File> file = std::move(guarded.file);
  std::optional<std::uint64_t> size;
  if (file && file->seek_end()) size = file->tell();
  if (!size) {
    out.printf(kFailedToOpen, state.config_path.c_str());
    return EXIT_FAILED;
  }
  const std::uint64_t problems = check_file(out, *file, *size) + left_over;
  file->close();
  if (problems == 0) {
    out.write(kNoProblems);
    return EXIT_OK;
  }
  out.printf(kProblems, static_cast<unsigned long>(problems));
  return EXIT_FAILED;
}

int run_delete(RunState& state, Store& store, Output& out) {
  if (state.selected_group < 0 || state.selected_type < 0) {
    out.write(kInvalidRecord);
    return EXIT_FAILED;
  }
  const SelectionNames n = selection_names(state);
  const Address a = selected_address(state);
  Recovery recovery = Recovery::None;
  const int deleted = delete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF, &recovery);
  if (recovery != Recovery::ReadOnly) report_recovery(state, recovery);
  switch (deleted) {
    case DELETE_OK:
      out.printf(kDeleted, n.id, n.group, n.type);
      return EXIT_OK;
    case DELETE_NOT_FOUND:
      out.printf(kDeleteNotFound, n.id, n.group, n.type);
      return EXIT_FAILED;
    case DELETE_OPEN_FAILED:
      out.printf(kFailedToOpen, state.config_path.c_str());
      return EXIT_FAILED;
    case DELETE_BUSY:
      out.printf(kInUse, state.config_path.c_str());
      return EXIT_FAILED;
    case DELETE_IN_THE_WAY:
      out.printf(kInTheWay, journal_path(state.config_path).c_str());
      return EXIT_FAILED;
    case DELETE_READ_ONLY:
      out.printf(kHalfChanged, state.config_path.c_str());
      return EXIT_FAILED;
    case DELETE_HALF_CHANGED:
      out.printf(kDeleteHalfChanged, n.id, n.group, n.type);
      return EXIT_FAILED;
    default:
      out.printf(kDeleteNotUpdated, n.id, n.group, n.type);
      return EXIT_FAILED;
  }
}

}  // namespace

int run_program(int argc, const char* const* argv, FileSystem& files, OutputSink& standard_output,
                OutputSink& standard_error) {
  RunState state;
  state.config_path = default_config_path(files);
  state.error_sink = &standard_error;
  Store store(files, state.config_path);

  const int result = parse_command_line(argc, argv, state, files, store);
  if (!state.output_failure.empty()) {
    Output err(&standard_error);
    err.write(state.output_failure);
    err.flush();
    return EXIT_OUTPUT;
  }

  RunMode mode;
  if (result != 0) {
    mode = MODE_ERROR;
  } else if (state.option_flags & OPT_HELP) {
    mode = MODE_HELP;
  } else if (state.option_flags & OPT_CHECK) {
    mode = MODE_CHECK;
  } else if (state.option_flags & (OPT_SHOW | OPT_LIST)) {
    mode = MODE_VIEW;
  } else if (state.option_flags & OPT_DELETE) {
    mode = MODE_DELETE;
  } else {
    mode = MODE_HELP;
  }

  OutputSink* sink = state.output_file ? state.output_file.get() : &standard_output;
  Output out(sink);
  out.write(kBanner);
  int status = EXIT_OK;
  switch (mode) {
    case MODE_HELP:
      out.write(message_table[MESSAGE_USAGE]);
      break;
    case MODE_ERROR:
      out.printf(kErrorLine, message_table[-result], state.error_text.c_str());
      status = EXIT_COMMAND_LINE;
      break;
    case MODE_DELETE:
      status = run_delete(state, store, out);
      break;
    case MODE_VIEW:
      status = run_view(state, store, out);
      break;
    case MODE_CHECK:
      status = run_check(state, files, out);
      break;
  }
  if (!out.close()) status = EXIT_OUTPUT;
  return status;
}

}  // namespace kalvero
