#include "app/driver.h"

#include <algorithm>

#include "app/command_line.h"
#include "app/line_files.h"
#include "app/long_options.h"
#include "app/parser.h"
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

namespace kalvero {

namespace {

void write_message(OutputSink& sink, MessageId id, std::vector<MessageArg> args) {
  Output out(&sink);
  out.write(message_words(id, args));
  out.flush();
}

// Says on standard error what the run found left by an interrupted deletion;
// true when that is a problem of the file.
bool report_recovery(OutputSink& standard_error, const std::string& path, Recovery recovery) {
  if (recovery == Recovery::Restored) write_message(standard_error, MessageId::Restored, {path});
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
  report_recovery(standard_error, path, guarded.recovery);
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
  const std::uint64_t left_over = report_recovery(standard_error, path, guarded.recovery) ? 1 : 0;
  std::unique_ptr<File> file = std::move(guarded.file);
  std::uint64_t size = 0;
  if (std::optional<RunOutcome> failed = size_as_is(files, path, file.get(), guarded.reason, size)) return *failed;
  printer.file_size(size);
  const std::uint64_t problems = check_file(printer, *file, size) + left_over;
  file->close();
  return counted(problems, MessageId::NoProblems, MessageId::Problems);
}

// Whether the check of the repaired file finds only what the repair left.
bool only_left(const std::vector<Problem>& after, const std::vector<Problem>& left) {
  for (const Problem& p : after) {
    const bool was_left = std::any_of(left.begin(), left.end(), [&p](const Problem& l) {
      return l.offset == p.offset && l.code == p.code && l.subject.kind == p.subject.kind &&
             l.subject.table == p.subject.table && l.subject.slot == p.subject.slot;
    });
    if (!was_left) return false;
  }
  return true;
}

// The exit statuses of a repair: 0 no problem, 1 every problem repaired and
// the file checks clean, 4 problems left (also when the plan could not be
// written, or the check of the result finds more), 2 a file that cannot be
// opened or is in use. With /n: the status the real run would end with.
RunOutcome run_repair(const CommandLine& line, FileSystem& files, Store& store, RunPrinter& printer,
                      OutputSink& standard_error) {
  const std::string& path = line.config_path;
  const bool yes = line.option_flags & OPT_YES;
  const bool dry_run = line.option_flags & OPT_DRY_RUN;
  printer.file(path);
  Guarded guarded = open_guarded(files, path, dry_run ? OpenMode::ReadOnly : OpenMode::ReadWrite);
  if (guarded.recovery == Recovery::Busy) return in_use(path, EXIT_COMMAND_LINE);
  if (guarded.recovery == Recovery::InTheWay) {
    return {EXIT_COMMAND_LINE, MessageId::JournalInTheWay, {journal_path(path)}, std::nullopt};
  }
  report_recovery(standard_error, path, guarded.recovery);
  std::unique_ptr<File> file = std::move(guarded.file);
  std::uint64_t size = 0;
  if (std::optional<RunOutcome> failed = size_as_is(files, path, file.get(), guarded.reason, size)) return *failed;
  printer.file_size(size);
  const std::vector<Problem> problems = find_problems(*file, size);
  RunOutcome outcome;
  outcome.dry_run = dry_run;
  if (problems.empty()) {
    file->close();
    printer.repair_plan(path, WritePlan{}, false);
    outcome.exit_status = EXIT_OK;
    outcome.message = MessageId::RepairClean;
    return outcome;
  }
  const Repair repair = plan_repair(*file, size, yes);
  PlanFate fate = dry_run ? PlanFate::Shown : PlanFate::Written;
  std::string not_created;
  if (!dry_run && !repair.plan.changes.empty() &&
      apply_plan(store, *file, repair.plan, &not_created) != Applied::Written) {
    fate = PlanFate::NotWritten;
  }
  const RepairCounts counts = report_repair(printer, problems, repair, yes, fate);
  outcome.changed_file = fate == PlanFate::Written && !repair.plan.changes.empty();
  // The file as written, checked as /c checks it: it holds no problem but
  // those the repair left.
  bool as_planned = true;
  if (outcome.changed_file) {
    std::vector<Problem> left;
    for (const Problem& p : problems) {
      const bool of_slot = p.subject.kind == StructureKind::Record;
      const RepairItem* item = repair_item_for(repair, p.offset, problem_text(p.code).code,
                                               of_slot ? p.subject.table : -1, of_slot ? p.subject.slot : -1);
      if (item == nullptr || !item->planned) left.push_back(p);
    }
    std::optional<std::uint64_t> now;
    if (file->seek_end()) now = file->tell();
    as_planned = now && only_left(find_problems(*file, *now), left);
  }
  printer.repair_plan(path, repair.plan, dry_run);
  file->close();
  outcome.args = {counts.repaired, counts.left};
  if (!as_planned) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairStillProblems;
  } else if (counts.left != 0) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairProblemsLeft;
  } else {
    outcome.exit_status = EXIT_FAILED;
    outcome.message = MessageId::Repaired;
  }
  if (!not_created.empty()) {
    outcome.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), not_created}};
  }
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

RunOutcome run_delete(const CommandLine& line, Store& store, RunPrinter& printer, OutputSink& standard_error) {
  if (line.selected_group < 0 || line.selected_type < 0) {
    return {EXIT_FAILED, MessageId::InvalidRecord, {}, std::nullopt};
  }
  const Address a = selected_address(line);
  Recovery recovery = Recovery::None;
  const Deletion deletion = delete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF, &recovery);
  // A roll-back that could not be written is the deletion's own outcome.
  if (recovery != Recovery::ReadOnly) report_recovery(standard_error, line.config_path, recovery);
  const SelectionNames names = selected_names(line);
  AddressedRecord record{a.table, a.slot, names.group, names.type, std::nullopt, std::nullopt};
  if (deletion.slot) {
    record.offset = deletion.slot->offset;
    record.length = deletion.slot->length;
  }
  printer.addressed_record(record);
  return deletion_outcome(deletion, line, store);
}

// Opens a file for a comparison as a view run opens it, under its lock and
// after what an interrupted deletion left is dealt with: its size taken and
// its header loaded into its store's cache.
std::unique_ptr<File> open_for_view(Store& store, const std::string& path, std::uint64_t& size, bool& busy,
                                    OutputSink& standard_error) {
  Guarded guarded = open_guarded(store.files(), path, OpenMode::ReadOnly);
  busy = guarded.recovery == Recovery::Busy;
  if (busy) return nullptr;
  report_recovery(standard_error, path, guarded.recovery);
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
// script that sees status 3 must not delete again.
void say_output_lost(OutputSink& standard_error, const Output& out, bool deleted, bool repaired = false) {
  const SinkFailure why = out.failure();
  if (repaired) {
    write_message(standard_error, MessageId::OutputLostAfterRepair, {why.reason});
  } else if (deleted) {
    write_message(standard_error, MessageId::OutputLostAfterDeletion, {why.reason});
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
  say_output_lost(standard_error, out, false);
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

}  // namespace

int run_program(int argc, const char* const* argv, FileSystem& files, OutputSink& standard_output,
                OutputSink& standard_error) {
  const LongOptions long_options = read_long_options(argc, argv);
  if (long_options.version) return print_version(standard_output, standard_error, long_options.json);

  CommandLine line = parse_command_line(long_options.argc(), long_options.argv.data(), default_config_path(files));
  // The /o file first, then the files the line names, as the line has them.
  std::unique_ptr<OutputSink> output_file;
  if (line.output_path) {
    OutputFile made = create_output_file(line, files);
    if (made.failure) {
      write_message(standard_error, *made.failure, {*line.output_path});
      if (!made.reason.empty()) write_message(standard_error, MessageId::Reason, {*line.output_path, made.reason});
      return EXIT_OUTPUT;
    }
    output_file = std::move(made.sink);
  }
  if (!line.error) probe_files(line, files);
  // The store works on the file the command line names.
  Store store(files, line.config_path);
  const RunMode mode = run_mode(line);

  Output out(output_file ? output_file.get() : &standard_output);
  TextPrinter text(out);
  const std::unique_ptr<RunPrinter> json = long_options.json ? make_json_printer(out) : nullptr;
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
      outcome = argc > 1 ? RunOutcome{EXIT_COMMAND_LINE, MessageId::UsageError, {}, std::nullopt}
                         : RunOutcome{EXIT_OK, MessageId::Usage, {}, std::nullopt};
      break;
    case RunMode::Error:
      outcome = {EXIT_COMMAND_LINE, line.error, {line.error_text}, std::nullopt};
      break;
    case RunMode::Delete:
      if (long_options.json) announce_file(line, files, printer);
      outcome = run_delete(line, store, printer, standard_error);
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
  const bool written = out.close();
  // The terminal sees the line that tells of a failure even when the report
  // goes to an /o file, and why a file cannot be used whatever the report.
  Output err(&standard_error);
  if (output_file && outcome.message && message_text(*outcome.message).failure) {
    err.write(message_words(*outcome.message, outcome.args));
  }
  if (outcome.unusable) err.write(reason_words(*outcome.unusable));
  if (outcome.cause) err.write(message_words(outcome.cause->id, outcome.cause->args));
  err.flush();
  write_suggestions(standard_error, line.suggested_names);
  if (written) return outcome.exit_status;
  say_output_lost(standard_error, out, outcome.message == MessageId::Deleted, outcome.changed_file);
  return EXIT_OUTPUT;
}

}  // namespace kalvero
