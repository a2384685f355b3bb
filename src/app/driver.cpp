#include "app/driver.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "app/command_line.h"
#include "app/fleet.h"
#include "app/line_files.h"
#include "app/long_options.h"
#include "app/parser.h"
#include "app/standard_input.h"
#include "app/suggest.h"
#include "format/catalog.h"
#include "report/check.h"
#include "report/compare.h"
#include "report/json_printer.h"
#include "report/messages.h"
#include "report/repair.h"
#include "report/text_printer.h"
#include "report/view.h"
#include "store/delete.h"
#include "store/journal.h"
#include "store/repair.h"
#include "store/store.h"
#include "store/undelete.h"

namespace kalvero {

namespace {

void write_message(OutputSink& sink, MessageId id, std::vector<MessageArg> args) {
  Output out(&sink);
  out.write(message_words(id, args));
  out.flush();
}

// Says on standard error what the run found left by an interrupted deletion;
// true when that is a problem of the file.
bool report_recovery(OutputSink& standard_error, const std::string& path, Recovery recovery,
                     const std::string& rolled_back) {
  if (recovery == Recovery::Restored) {
    write_message(standard_error, MessageId::Restored, {path, std::string(interrupted_change(rolled_back))});
  }
  if (recovery == Recovery::ReadOnly) write_message(standard_error, MessageId::LeftHalfChanged, {path});
  if (recovery == Recovery::Mismatch) write_message(standard_error, MessageId::JournalMismatch, {journal_path(path)});
  return recovery == Recovery::ReadOnly || recovery == Recovery::Mismatch;
}

RunOutcome in_use(const std::string& path, int exit_status) {
  return {exit_status, MessageId::InUse, {path}, std::nullopt};
}

RunOutcome failed_to_open(const std::string& path, OpenFailure why, int exit_status) {
  return {exit_status, MessageId::FailedToOpen, {path}, Unusable{path, std::move(why)}};
}

// A count, and the message for none or for some.
RunOutcome counted(std::uint64_t count, MessageId none, MessageId some) {
  if (count == 0) return {EXIT_OK, none, {}, std::nullopt};
  return {EXIT_FAILED, some, {count}, std::nullopt};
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
Address selected_address(const CommandLine& s) {
  if (s.group_by_number) return {s.selected_group, s.selected_type};
  if (s.selected_group > kMobileGroupBase) {
    return {mobile_group_table(s.selected_group), s.selected_type + kMobileSlotBit};
  }
  return {s.selected_group, s.selected_type};
}

// The identifier, group name and type name a selection is reported under.
// A selection by numbers is reported under the names the listing gives that
// slot.
struct SelectionNames {
  std::uint16_t id;
  const char* group;
  const char* type;
};
SelectionNames selected_names(const CommandLine& s) {
  const Address a = selected_address(s);
  const auto id = static_cast<std::uint16_t>(make_record_id(a.table, a.slot));
  if (s.group_by_number) {
    const DisplayNames listed = record_display_names(a.table, a.slot);
    return {id, listed.group, listed.type};
  }
  const int type_index = s.selected_group == 0 ? s.selected_type : s.selected_type + kFirstViewType;
  return {id, group_names[s.selected_group], type_names[type_index]};
}

// The same as a message's arguments.
std::vector<MessageArg> selection_names(const CommandLine& s) {
  const SelectionNames n = selected_names(s);
  return {std::uint64_t{n.id}, std::string(n.group), std::string(n.type)};
}

RunOutcome run_view(const CommandLine& line, Store& store, RunPrinter& printer, OutputSink& standard_error) {
  const std::string& path = line.config_path;
  printer.file(path);
  Guarded guarded = open_guarded(store.files(), path, OpenMode::ReadOnly);
  if (guarded.recovery == Recovery::Busy) return in_use(path, EXIT_FAILED);
  report_recovery(standard_error, path, guarded.recovery, guarded.rolled_back);
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) return failed_to_open(path, store.open_failure(), EXIT_FAILED);
  std::uint64_t file_size = 0;
  if (handle->seek_end()) {
    const std::optional<std::uint64_t> end = handle->tell();
    file_size = end ? *end : 0;
    if (end) printer.file_size(*end);
  }
  // Loads the header into the store's cache; the reports read it from there
  // whether or not it passed its checks.
  store.load_header(handle.get());

  const bool full = line.option_flags & OPT_FULL_DUMP;
  const bool list = line.option_flags & OPT_LIST;
  ViewContext view{printer, store, handle.get(), file_size, {}};
  if (full) print_header_report(view);
  build_record_index(view, full);
  sort_record_index(view.index);
  if (full || list) print_record_listing(view, !full);

  RunOutcome outcome;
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

// The size of a file the check or the repair opened as it is (`file`, or
// nullptr and the system's reason). A file that cannot be read at all is no
// file with problems: missing, unreadable or no regular file, status 2.
std::optional<RunOutcome> size_as_is(FileSystem& files, const std::string& path, File* file,
                                     const std::string& reason, std::uint64_t& size) {
  std::optional<std::uint64_t> end;
  if (file != nullptr && file->seek_end()) end = file->tell();
  if (end) {
    size = *end;
    return std::nullopt;
  }
  return failed_to_open(path,
                        file != nullptr ? OpenFailure{OpenFailure::Kind::System, "its size cannot be read"}
                                        : failure_to_open(files, path, reason),
                        EXIT_COMMAND_LINE);
}

RunOutcome run_check(const CommandLine& line, FileSystem& files, RunPrinter& printer, OutputSink& standard_error) {
  const std::string& path = line.config_path;
  printer.file(path);
  // Opened as it is: a file the store would reject is what needs checking.
  Guarded guarded = open_guarded(files, path, OpenMode::ReadOnly);
  if (guarded.recovery == Recovery::Busy) return in_use(path, EXIT_FAILED);
  const std::uint64_t left_over = report_recovery(standard_error, path, guarded.recovery, guarded.rolled_back) ? 1 : 0;
  std::unique_ptr<File> file = std::move(guarded.file);
  std::uint64_t size = 0;
  if (std::optional<RunOutcome> failed = size_as_is(files, path, file.get(), guarded.reason, size)) return *failed;
  printer.file_size(size);
  const std::uint64_t problems = check_file(printer, *file, size) + left_over;
  file->close();
  return counted(problems, MessageId::NoProblems, MessageId::Problems);
}

// How a repair ends: the one place its result becomes words and a status.
// The exit statuses: 0 no problem, 1 every problem repaired and the file
// checks clean, 4 problems left (also when the plan could not be written,
// or the check of the result finds more), 2 a file that cannot be opened or
// is in use. A dry run ends as the run it stands for would.
RunOutcome repair_outcome(const RepairRun& run, bool dry_run, const std::string& path, Store& store,
                          RunPrinter& printer) {
  switch (run.result) {
    case RepairResult::Busy:
      return in_use(path, EXIT_COMMAND_LINE);
    case RepairResult::InTheWay:
      return {EXIT_COMMAND_LINE, MessageId::JournalInTheWay, {journal_path(path)}, std::nullopt};
    case RepairResult::NoSize:
      return failed_to_open(path, OpenFailure{OpenFailure::Kind::System, "its size cannot be read"},
                            EXIT_COMMAND_LINE);
    case RepairResult::OpenFailed:
    case RepairResult::Mismatch:
    case RepairResult::ReadOnly:
      return failed_to_open(path, store.open_failure(), EXIT_COMMAND_LINE);
    default:
      break;
  }
  printer.file_size(run.size);
  if (run.result == RepairResult::Clean) {
    // No change: the file keeps its size.
    WritePlan none;
    none.size_before = none.size_after = run.size;
    printer.repair_plan(none, FileHeader{}, false);
    return {EXIT_OK, MessageId::RepairClean, {}, std::nullopt};
  }
  report_repair(printer, run);
  printer.repair_plan(run.repair.plan, run.header, dry_run);
  RunOutcome outcome;
  outcome.args = {run.repaired, run.left};
  outcome.changed_file = run.changed_file;
  if (run.result == RepairResult::StillProblems) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairStillProblems;
  } else if (run.result == RepairResult::ProblemsLeft) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairProblemsLeft;
  } else {
    outcome.exit_status = EXIT_FAILED;
    outcome.message = MessageId::Repaired;
  }
  if (!run.journal_not_created.empty()) {
    outcome.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), run.journal_not_created}};
  }
  return outcome;
}

Writing writing_of(const CommandLine& line);

RunOutcome run_repair(const CommandLine& line, FileSystem&, Store& store, RunPrinter& printer,
                      OutputSink& standard_error) {
  const std::string& path = line.config_path;
  const bool dry_run = writing_of(line) == Writing::DryRun;
  printer.file(path);
  Recovery recovery = Recovery::None;
  const RepairRun run = repair_file(store, line.option_flags & OPT_YES, &recovery, writing_of(line));
  report_recovery(standard_error, path, recovery, store.rolled_back());
  RunOutcome outcome = repair_outcome(run, dry_run, path, store, printer);
  outcome.dry_run = dry_run;
  return outcome;
}

// How a deletion ends: the one place its result becomes words.
RunOutcome deletion_outcome(const Deletion& deletion, const CommandLine& line, Store& store) {
  const std::string& path = line.config_path;
  const auto about_record = [&](MessageId id) {
    return RunOutcome{EXIT_FAILED, id, selection_names(line), std::nullopt};
  };
  switch (deletion.result) {
    case DeleteResult::Deleted:
      return {EXIT_OK, MessageId::Deleted, selection_names(line), std::nullopt};
    case DeleteResult::WouldDelete:
      return {EXIT_OK, MessageId::WouldDelete, selection_names(line), std::nullopt};
    case DeleteResult::NotFound:
      return about_record(MessageId::DeleteNotFound);
    case DeleteResult::NoSuchRecord: {
      RunOutcome outcome = about_record(MessageId::SlotNamesNoRecord);
      outcome.args.emplace_back(std::uint64_t{deletion.slot ? deletion.slot->offset : 0});
      return outcome;
    }
    case DeleteResult::OpenFailed:
      return failed_to_open(path, store.open_failure(), EXIT_FAILED);
    case DeleteResult::Busy:
      return in_use(path, EXIT_FAILED);
    case DeleteResult::InTheWay:
      return {EXIT_FAILED, MessageId::JournalInTheWay, {journal_path(path)}, std::nullopt};
    case DeleteResult::ReadOnly:
      return {EXIT_FAILED, MessageId::LeftHalfChanged, {path}, std::nullopt};
    case DeleteResult::HalfChanged:
      return about_record(MessageId::DeleteHalfChanged);
    case DeleteResult::NotUpdated:
    case DeleteResult::Mismatch:
      break;
  }
  RunOutcome outcome = about_record(MessageId::DeleteNotUpdated);
  if (!deletion.journal_not_created.empty()) {
    outcome.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), deletion.journal_not_created}};
  }
  return outcome;
}

// How a dry run ends: the plan of its mode, when the run it stands for would
// write it, then the outcome that run would have.
RunOutcome dry_run_outcome(RunPrinter& printer, const Store& store, const WritePlan* plan, RunOutcome outcome) {
  if (plan != nullptr) printer.plan(*plan, store.header());
  outcome.dry_run = true;
  return outcome;
}

Writing writing_of(const CommandLine& line) {
  return (line.option_flags & OPT_DRY_RUN) ? Writing::DryRun : Writing::Apply;
}

RunOutcome run_delete(const CommandLine& line, Store& store, RunPrinter& printer, OutputSink& standard_error) {
  if (line.selected_group < 0 || line.selected_type < 0) {
    return {EXIT_FAILED, MessageId::InvalidRecord, {}, std::nullopt};
  }
  const Address a = selected_address(line);
  Recovery recovery = Recovery::None;
  const Deletion deletion =
      delete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF, &recovery, writing_of(line));
  // A roll-back that could not be written is the deletion's own outcome.
  if (recovery != Recovery::ReadOnly) report_recovery(standard_error, line.config_path, recovery, store.rolled_back());
  const SelectionNames names = selected_names(line);
  AddressedRecord record{a.table, a.slot, names.group, names.type, std::nullopt, std::nullopt};
  if (deletion.slot) {
    record.offset = deletion.slot->offset;
    record.length = deletion.slot->length;
  }
  printer.addressed_record(record);
  if (writing_of(line) == Writing::DryRun) {
    const bool would = deletion.result == DeleteResult::WouldDelete;
    return dry_run_outcome(printer, store, would ? &*deletion.plan : nullptr, deletion_outcome(deletion, line, store));
  }
  return deletion_outcome(deletion, line, store);
}

// How an undeletion ends: the one place its result becomes words.
RunOutcome undeletion_outcome(const Undeletion& undeletion, const CommandLine& line, Store& store) {
  const std::string& path = line.config_path;
  const auto about_record = [&](MessageId id, std::vector<MessageArg> more = {}) {
    RunOutcome outcome{EXIT_FAILED, id, selection_names(line), std::nullopt};
    outcome.args.insert(outcome.args.end(), more.begin(), more.end());
    return outcome;
  };
  const std::uint64_t offset = undeletion.offset.value_or(0);
  switch (undeletion.result) {
    case UndeleteResult::Restored: {
      RunOutcome outcome =
          about_record(writing_of(line) == Writing::DryRun ? MessageId::WouldRestore : MessageId::Undeleted, {offset});
      outcome.exit_status = EXIT_OK;
      return outcome;
    }
    case UndeleteResult::NoTable:
      return about_record(MessageId::UndeleteNoTable, {static_cast<std::uint64_t>(selected_address(line).table)});
    case UndeleteResult::CrcFails:
      return about_record(MessageId::UndeleteCrcFails);
    case UndeleteResult::SlotTaken:
      return about_record(MessageId::UndeleteSlotTaken);
    case UndeleteResult::NoDeletedCopy:
      return about_record(MessageId::UndeleteNoCopy);
    case UndeleteResult::Overlaps:
      return about_record(MessageId::UndeleteOverlaps, {offset});
    case UndeleteResult::DataCrcFails:
      return about_record(MessageId::UndeleteDataCrc, {offset, std::uint64_t{undeletion.crc_found},
                                                       std::uint64_t{undeletion.crc_expected}});
    case UndeleteResult::OpenFailed:
      return failed_to_open(path, store.open_failure(), EXIT_FAILED);
    case UndeleteResult::Busy:
      return in_use(path, EXIT_FAILED);
    case UndeleteResult::InTheWay:
      return {EXIT_FAILED, MessageId::JournalInTheWay, {journal_path(path)}, std::nullopt};
    case UndeleteResult::ReadOnly:
      return {EXIT_FAILED, MessageId::LeftHalfChanged, {path}, std::nullopt};
    case UndeleteResult::HalfChanged:
      return about_record(MessageId::UndeleteHalfChanged);
    case UndeleteResult::NotUpdated:
    case UndeleteResult::Mismatch:
      break;
  }
  RunOutcome outcome = about_record(MessageId::UndeleteNotUpdated);
  if (!undeletion.journal_not_created.empty()) {
    outcome.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), undeletion.journal_not_created}};
  }
  return outcome;
}

RunOutcome run_undelete(const CommandLine& line, Store& store, RunPrinter& printer, OutputSink& standard_error) {
  if (line.selected_group < 0 || line.selected_type < 0) {
    return {EXIT_FAILED, MessageId::InvalidRecord, {}, std::nullopt};
  }
  const Address a = selected_address(line);
  Recovery recovery = Recovery::None;
  const Undeletion undeletion =
      undelete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF, &recovery, writing_of(line));
  if (recovery != Recovery::ReadOnly) report_recovery(standard_error, line.config_path, recovery, store.rolled_back());
  const SelectionNames names = selected_names(line);
  printer.addressed_record({a.table, a.slot, names.group, names.type, undeletion.offset, undeletion.length});
  if (writing_of(line) == Writing::DryRun) {
    const bool would = undeletion.result == UndeleteResult::Restored;
    return dry_run_outcome(printer, store, would ? &undeletion.plan : nullptr, undeletion_outcome(undeletion, line, store));
  }
  return undeletion_outcome(undeletion, line, store);
}

// Opens a file for a comparison as a view run opens it, under its lock and
// after what an interrupted deletion left is dealt with: its size taken and
// its header loaded into its store's cache.
std::unique_ptr<File> open_for_view(Store& store, const std::string& path, std::uint64_t& size, bool& busy,
                                    OutputSink& standard_error) {
  Guarded guarded = open_guarded(store.files(), path, OpenMode::ReadOnly);
  busy = guarded.recovery == Recovery::Busy;
  if (busy) return nullptr;
  report_recovery(standard_error, path, guarded.recovery, guarded.rolled_back);
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) return nullptr;
  size = 0;
  if (handle->seek_end()) size = handle->tell().value_or(0);
  store.load_header(handle.get());
  return handle;
}

// The exit statuses of a comparison: 0 the same, 1 different, 2 a file that
// cannot be opened.
RunOutcome run_compare(const CommandLine& line, FileSystem& files, Store& store, RunPrinter& printer,
                       OutputSink& standard_error) {
  Store other(files, line.other_path);
  std::uint64_t size_a = 0, size_b = 0;
  bool busy = false;
  std::unique_ptr<File> a = open_for_view(store, line.config_path, size_a, busy, standard_error);
  std::unique_ptr<File> b = a ? open_for_view(other, line.other_path, size_b, busy, standard_error) : nullptr;
  const auto size_of = [](const std::unique_ptr<File>& f, std::uint64_t size) {
    return f ? std::optional<std::uint64_t>(size) : std::nullopt;
  };
  printer.comparing(line.config_path, size_of(a, size_a), line.other_path, size_of(b, size_b));
  if (!a || !b) {
    const std::string& path = a ? line.other_path : line.config_path;
    if (busy) return in_use(path, EXIT_COMMAND_LINE);
    return failed_to_open(path, (a ? other : store).open_failure(), EXIT_COMMAND_LINE);
  }
  ViewContext first{printer, store, a.get(), size_a, {}};
  ViewContext second{printer, other, b.get(), size_b, {}};
  std::optional<CompareSelection> only;
  if (line.option_flags & OPT_GROUP_GIVEN) {
    const Address at = selected_address(line);
    only = CompareSelection{at.table, at.slot};
  }
  const std::uint64_t differences = compare_files(printer, first, second, only);
  a->close();
  b->close();
  return counted(differences, MessageId::NoDifferences, MessageId::Differences);
}

// The file a deletion works on and its size beforehand, for the document
// (the text names the file only in its result line).
void announce_file(const CommandLine& line, FileSystem& files, RunPrinter& printer) {
  printer.file(line.config_path);
  std::unique_ptr<File> file = files.open(line.config_path, OpenMode::ReadOnly);
  if (!file || !file->seek_end()) return;
  if (const std::optional<std::uint64_t> size = file->tell()) printer.file_size(*size);
  file->close();
}

// Says once on standard error that the report's output lost bytes, with the
// system's reason. A reader that went away (a closed pipe, as with | head)
// is not told, as other tools do not tell it; that a deletion was made is
// told whatever the failure, for the report that said so is lost and a
// script that sees status 3 must not delete again. A restore and a repair
// are told so too.
void say_output_lost(OutputSink& standard_error, const Output& out, std::optional<MessageId> ended_with,
                     bool repaired = false) {
  const SinkFailure why = out.failure();
  if (repaired) {
    write_message(standard_error, MessageId::OutputLostAfterRepair, {why.reason});
  } else if (ended_with == MessageId::Deleted) {
    write_message(standard_error, MessageId::OutputLostAfterDeletion, {why.reason});
  } else if (ended_with == MessageId::Undeleted) {
    write_message(standard_error, MessageId::OutputLostAfterRestore, {why.reason});
  } else if (!why.reader_gone) {
    write_message(standard_error, MessageId::OutputLost, {why.reason});
  }
}

// --version: its line, or with /j its document, and nothing else.
int print_version(OutputSink& standard_output, OutputSink& standard_error, bool json) {
  Output out(&standard_output);
  if (json) {
    const std::unique_ptr<RunPrinter> document = make_json_printer(out);
    document->begin(Command::Version);
    document->end(RunOutcome{});
  } else {
    out.write(VERSION_LINE);
  }
  if (out.close()) return EXIT_OK;
  say_output_lost(standard_error, out, std::nullopt);
  return EXIT_OUTPUT;
}

// What the document of a run names it.
Command command_of(RunMode mode, std::uint16_t flags) {
  switch (mode) {
    case RunMode::Help:
    case RunMode::None:
      return Command::Help;
    case RunMode::Error:
      return Command::Error;
    case RunMode::Delete:
      return Command::Delete;
    case RunMode::Undelete:
      return Command::Undelete;
    case RunMode::Check:
      return Command::Check;
    case RunMode::Compare:
      return Command::Compare;
    case RunMode::Repair:
      return Command::Repair;
    case RunMode::View:
      break;
  }
  if (flags & OPT_LIST) return Command::List;
  return (flags & OPT_FULL_DUMP) ? Command::Dump : Command::Show;
}

// How each file's run goes within the program's run.
struct FileSettings {
  bool json = false;
  bool banner = true;          // the report begins with the banner
  bool to_output_file = false;  // the report goes to an /o file
  bool arguments = false;       // the line holds arguments
};

// The modes that change the files they are given: they handle them one at a
// time, and never standard input.
bool changes_files(RunMode mode) {
  return mode == RunMode::Delete || mode == RunMode::Undelete || mode == RunMode::Repair;
}

// The line that ends a run over several files in text: how the files ended,
// in the words of the mode's counts, for the modes that count.
std::optional<MessageId> text_summary(RunMode mode) {
  if (mode == RunMode::Check || mode == RunMode::Repair) return MessageId::FilesChecked;
  if (mode == RunMode::Compare) return MessageId::FilesCompared;
  return std::nullopt;
}

// One configuration file's run, from its probe to its last words, into
// `out`; standard error gets what the run finds on the way. `whole` is the
// line, of which the run takes `path` as its configuration file.
RunOutcome run_file(const CommandLine& whole, const std::string& path, FileSystem& files, Output& out,
                    OutputSink& standard_error, const FileSettings& settings) {
  CommandLine line = whole;
  if (line.config_path != path) {
    line.config_path = path;
    if (!line.probes.empty()) line.probes.front() = path;
  }
  if (!line.error && changes_files(run_mode(line)) && path == kStandardInputName) {
    line.error = MessageId::StandardInputNotChangeable;
    line.error_text = path;
  }
  if (!line.error) probe_files(line, files);
  // The store works on the file the command line names.
  Store store(files, line.config_path);
  const RunMode mode = run_mode(line);

  TextPrinter text(out, settings.banner);
  const std::unique_ptr<RunPrinter> json = settings.json ? make_json_printer(out) : nullptr;
  RunPrinter& printer = json ? *json : static_cast<RunPrinter&>(text);
  printer.begin(command_of(mode, line.option_flags));
  RunOutcome outcome;
  switch (mode) {
    case RunMode::Help:
      outcome = {EXIT_OK, MessageId::Usage, {}, std::nullopt};
      break;
    case RunMode::None:
      // No mode: the usage text; a wrong line unless the line is empty (a
      // file name alone, or /l/c taken for one, must not pass in a script).
      outcome = settings.arguments ? RunOutcome{EXIT_COMMAND_LINE, MessageId::UsageError, {}, std::nullopt}
                                   : RunOutcome{EXIT_OK, MessageId::Usage, {}, std::nullopt};
      break;
    case RunMode::Error:
      outcome = {EXIT_COMMAND_LINE, line.error, {line.error_text}, std::nullopt};
      break;
    case RunMode::Delete:
      // A dry run's text names the file before its plan.
      if (settings.json || (line.option_flags & OPT_DRY_RUN)) announce_file(line, files, printer);
      outcome = run_delete(line, store, printer, standard_error);
      break;
    case RunMode::Undelete:
      if (settings.json || (line.option_flags & OPT_DRY_RUN)) announce_file(line, files, printer);
      outcome = run_undelete(line, store, printer, standard_error);
      break;
    case RunMode::View:
      outcome = run_view(line, store, printer, standard_error);
      break;
    case RunMode::Check:
      outcome = run_check(line, files, printer, standard_error);
      break;
    case RunMode::Compare:
      outcome = run_compare(line, files, store, printer, standard_error);
      break;
    case RunMode::Repair:
      outcome = run_repair(line, files, store, printer, standard_error);
      break;
  }
  printer.end(outcome);
  return outcome;
}

// What standard error gets once a file's report is out: the terminal sees
// the line that tells of a failure even when the report goes to an /o file,
// and why a file cannot be used whatever the report.
void after_file(OutputSink& standard_error, const RunOutcome& outcome, bool to_output_file) {
  Output err(&standard_error);
  if (to_output_file && outcome.message && message_text(*outcome.message).failure) {
    err.write(message_words(*outcome.message, outcome.args));
  }
  if (outcome.unusable) err.write(reason_words(*outcome.unusable));
  if (outcome.cause) err.write(message_words(outcome.cause->id, outcome.cause->args));
  err.flush();
}

// Fails the line with `id` about `text`; false, for the caller to return.
bool refuse(CommandLine& line, MessageId id, std::string text) {
  line.error = id;
  line.error_text = std::move(text);
  return false;
}

// The names of a --files-from list: one a line, or each ended by a NUL
// byte; an empty one is none.
void add_listed_names(CommandLine& line, std::string_view list, bool null_separated) {
  const char end = null_separated ? '\0' : '\n';
  while (!list.empty()) {
    const std::size_t at = list.find(end);
    std::string_view name = list.substr(0, at);
    list.remove_prefix(at == std::string_view::npos ? list.size() : at + 1);
    if (!null_separated && !name.empty() && name.back() == '\r') name.remove_suffix(1);
    if (!name.empty()) line.config_paths.emplace_back(name);
  }
}

// The whole of a --files-from file.
bool read_list(CommandLine& line, FileSystem& files, const std::string& path, std::string& list) {
  OpenResult opened = files.open_file(path, OpenMode::ReadOnly);
  if (!opened.file) {
    if (files.exists(path) == false) return refuse(line, MessageId::FileNotFound, path);
    return refuse(line, MessageId::UnableToOpen, path + " (" + opened.reason + ")");
  }
  char chunk[1 << 14];
  for (std::size_t got; (got = opened.file->read(chunk, sizeof chunk)) != 0;) list.append(chunk, got);
  opened.file->close();
  return true;
}

// The names --files-from adds to the line's, and standard input, read once
// when the list or a configuration file is "-": `input` then serves it. A
// list that cannot be read, standard input taken twice or holding too much,
// make the line's error.
void gather_names(CommandLine& line, const LongOptions& options, FileSystem& files,
                  std::unique_ptr<StandardInputFiles>& input) {
  const bool list_on_input = options.files_from == std::string(kStandardInputName);
  std::string list;
  if (options.files_from && !list_on_input) {
    if (!read_list(line, files, *options.files_from, list)) return;
    line.other_arguments.push_back(*options.files_from);
  }
  const std::size_t line_names = line.config_paths.size();
  const auto names_input = [&](std::size_t from) {
    for (std::size_t i = from; i < line.config_paths.size(); ++i) {
      if (line.config_paths[i] == kStandardInputName) return true;
    }
    return false;
  };
  if (!list_on_input) add_listed_names(line, list, options.null_separated);
  const bool file_on_input = line.other_path == kStandardInputName || names_input(0);
  if (!list_on_input && !file_on_input) return;
  StandardInput read = files.read_standard_input(kStandardInputLimit);
  if (read.too_big) {
    refuse(line, MessageId::StandardInputTooBig, "");
    return;
  }
  if (!read.reason.empty()) {
    refuse(line, MessageId::UnableToOpen, std::string(kStandardInputName) + " (" + read.reason + ")");
    return;
  }
  if (list_on_input) {
    add_listed_names(line, read.bytes, options.null_separated);
    if (file_on_input || names_input(line_names)) {
      refuse(line, MessageId::IncompatibleArguments, "--files-from=- and -");
    }
    return;
  }
  input = std::make_unique<StandardInputFiles>(files, std::move(read.bytes));
}

// A run over several files: the banner once, each file's report in turn
// with a blank line between two, and the count of how they ended. The
// status is the highest of any file's (output that could not be written,
// 3, is the highest).
int run_fleet(CommandLine& line, const LongOptions& options, FileSystem& files, Output& out,
              OutputSink& standard_error, FileSettings settings) {
  const RunMode mode = run_mode(line);
  const std::vector<std::string> names = std::move(line.config_paths);
  line.config_paths.clear();
  line.other_arguments.clear();
  settings.banner = false;
  if (!settings.json) TextPrinter::write_banner(out);

  FleetPlan plan;
  plan.files = names.size();
  plan.jobs = changes_files(mode) ? 1 : options.jobs.value_or(usable_cores());
  plan.between = settings.json ? "" : "\n";
  plan.progress = names.size() > 1 && standard_error.is_terminal();
  // The last file a run changed ended with this message (the writing modes
  // run one file at a time), for the line that says the output was lost.
  std::atomic<int> changed{-1};
  std::atomic<bool> repaired{false};
  const FileRun run = [&](std::size_t i, OutputSink& report, OutputSink& err) {
    Output file_out(&report);
    const RunOutcome outcome = run_file(line, names[i], files, file_out, err, settings);
    file_out.close();
    after_file(err, outcome, settings.to_output_file);
    if (outcome.message == MessageId::Deleted || outcome.message == MessageId::Undeleted) {
      changed = static_cast<int>(*outcome.message);
    }
    if (outcome.changed_file) repaired = true;
    return outcome.exit_status;
  };
  const std::vector<int> statuses = run_files(plan, run, out, standard_error);

  FilesSummary summary;
  summary.compared = mode == RunMode::Compare;
  summary.files = names.size();
  // A file a repair leaves clean (0, or 1: repaired) is without problems;
  // one it leaves problems in (4) is with problems. Output that could not be
  // written (3) wins over every other status.
  const bool repair = mode == RunMode::Repair;
  int status = EXIT_OK;
  bool output_lost = false;
  for (const int s : statuses) {
    status = std::max(status, s);
    output_lost = output_lost || s == EXIT_OUTPUT;
    const bool good = s == EXIT_OK || (repair && s == EXIT_FAILED);
    const bool bad = repair ? s == EXIT_PROBLEMS_LEFT : s == EXIT_FAILED;
    ++(good ? summary.good : bad ? summary.bad : summary.unreadable);
  }
  if (output_lost) status = EXIT_OUTPUT;
  const RunOutcome outcome{status,
                           summary.compared ? MessageId::FilesCompared : MessageId::FilesChecked,
                           {summary.files, summary.good, summary.bad, summary.unreadable},
                           std::nullopt};
  if (settings.json) {
    write_summary_document(out, summary, outcome);
  } else if (text_summary(mode)) {
    if (!names.empty()) out.put('\n');
    out.write(message_words(*outcome.message, outcome.args));
  }
  if (out.close()) return status;
  const int last = changed;
  say_output_lost(standard_error, out, last < 0 ? std::nullopt : std::optional(static_cast<MessageId>(last)),
                  repaired);
  return EXIT_OUTPUT;
}

}  // namespace

int run_program(int argc, const char* const* argv, FileSystem& files, OutputSink& standard_output,
                OutputSink& standard_error) {
  const LongOptions long_options = read_long_options(argc, argv);
  if (long_options.version) return print_version(standard_output, standard_error, long_options.json);

  CommandLine line = parse_command_line(long_options.argc(), long_options.argv.data(), default_config_path(files));
  // Every name, and standard input, before the /o file is made.
  std::unique_ptr<StandardInputFiles> input;
  if (!line.error) gather_names(line, long_options, files, input);
  FileSystem& used = input ? static_cast<FileSystem&>(*input) : files;
  // The /o file first, then the files the line names, as the line has them.
  std::unique_ptr<OutputSink> output_file;
  if (line.output_path) {
    OutputFile made = create_output_file(line, used);
    if (made.failure) {
      write_message(standard_error, *made.failure, {*line.output_path});
      if (!made.reason.empty()) write_message(standard_error, MessageId::Reason, {*line.output_path, made.reason});
      return EXIT_OUTPUT;
    }
    output_file = std::move(made.sink);
  }
  const RunMode mode = run_mode(line);
  FileSettings settings;
  settings.json = long_options.json;
  settings.to_output_file = output_file != nullptr;
  settings.arguments = argc > 1;
  Output out(output_file ? output_file.get() : &standard_output);
  const bool several = line.config_paths.size() > 1 || long_options.files_from;
  if (several && mode != RunMode::Error && mode != RunMode::Help && mode != RunMode::None) {
    return run_fleet(line, long_options, used, out, standard_error, settings);
  }

  const RunOutcome outcome = run_file(line, line.config_path, used, out, standard_error, settings);
  const bool written = out.close();
  after_file(standard_error, outcome, settings.to_output_file);
  write_suggestions(standard_error, line.suggested_names);
  if (written) return outcome.exit_status;
  say_output_lost(standard_error, out, outcome.message, outcome.changed_file);
  return EXIT_OUTPUT;
}

}  // namespace kalvero
