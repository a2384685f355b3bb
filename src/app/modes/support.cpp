/*
 * Shared steps the mode runners build on: turning a selection into a table and slot, opening a
 * file to read, and wording recoveries and refused writes. Most results come back as a RunOutcome
 * holding an exit status, a message and its arguments, while recovery notices go straight to the
 * error sink through write_message. A mode that changes one record calls record_to_change first,
 * say_recovery after the write, and ends in record_change_end, which adds the plan in a dry run.
 */
#include "app/mode_support.h"

#include "format/catalog.h"
#include "app/parser.h"

namespace kalvero {

void write_message(OutputSink& sink, MessageId id, std::vector<MessageArg> args) {
  Output out(&sink);
  out.write(message_words(id, args));
  out.flush();
}

// RolledBack prints a notice yet returns false; only RollBackUnwritten and Mismatch return true,
// which read_file keeps as left_over.
bool report_recovery(OutputSink& standard_error, const std::string& path, Recovery recovery,
                     Operation rolled_back) {
  if (recovery == Recovery::RolledBack) {
    write_message(standard_error, MessageId::RolledBack, {path, std::string(interrupted_change(rolled_back))});
  }
  if (recovery == Recovery::RollBackUnwritten) {
    write_message(standard_error, MessageId::LeftHalfChanged, {path, std::string(interrupted_change(rolled_back))});
  }
  if (recovery == Recovery::Mismatch) write_message(standard_error, MessageId::JournalMismatch, {journal_path(path)});
  return recovery == Recovery::RollBackUnwritten || recovery == Recovery::Mismatch;
}

RunOutcome in_use(const std::string& path, int exit_status, ModeEffect effect) {
  return {exit_status, effect == ModeEffect::Reads ? MessageId::BeingChanged : MessageId::InUse, {path}, std::nullopt};
}

RunOutcome failed_to_open(const std::string& path, OpenFailure why, int exit_status) {
  return {exit_status, MessageId::FailedToOpen, {path}, Unusable{path, std::move(why)}};
}

// A count of 0 gives `none` with EXIT_OK and no arguments; a count of 3 gives `some` with
// EXIT_FAILED and 3 as its argument.
RunOutcome counted(std::uint64_t count, MessageId none, MessageId some) {
  if (count == 0) return {EXIT_OK, none, {}, std::nullopt};
  return {EXIT_FAILED, some, {count}, std::nullopt};
}

// Callers must test `refused` before using `file`: both early returns set it, and the file is
// moved in only after them.
ReadFile read_file(ModeRun& run, Store& store, const std::string& path, Reading reading, ReadStatuses statuses) {
  TakenToRead taken = take_file_to_read(store, reading);
  ReadFile read;
  if (taken.recovery == Recovery::Busy) {
    read.refused = in_use(path, statuses.in_use, mode_row(run_mode(run.line)).effect);
    return read;
  }
  // Reported before the file is tested, so a recovery is told even when the open itself failed.
  read.left_over = report_recovery(run.standard_error, path, taken.recovery, store.rolled_back());
  if (!taken.file) {
    read.refused = failed_to_open(
        path, reading == Reading::Accepted ? store.open_failure() : failure_to_open(run.files, path, taken.reason),
        statuses.cannot_be_read);
    return read;
  }
  read.file = std::move(taken.file);
  read.size = taken.size;
  return read;
}

// Numbers from the line are the address as they stand; only names need the mobile mapping.
Address selected_address(const CommandLine& s) {
  if (s.group_by_number) return {s.selected_group, s.selected_type};
  // Mobile groups have no table number of their own here: the group is mapped to its table and the
  // type moved up by the mobile bit. With that bit worth 8, type 1 becomes slot 9. The addition
  // relies on the parser having refused types that already carry the bit.
  if (s.selected_group > kMobileGroupBase) {
    return {mobile_group_table(s.selected_group), s.selected_type + kMobileSlotBit};
  }
  return {s.selected_group, s.selected_type};
}

// A selection by numbers is reported under the names the listing gives that
// slot.
SelectionNames selected_names(const CommandLine& s) {
  const Address a = selected_address(s);
  const auto id = static_cast<std::uint16_t>(make_record_id(a.table, a.slot));
  if (s.group_by_number) {
    const DisplayNames listed = record_display_names(a.table, a.slot);
    return {id, listed.group, listed.type};
  }
  // The parser took kFirstViewType off the types of every group but 0, so it is added back to
  // index type_names.
  const int type_index = s.selected_group == 0 ? s.selected_type : s.selected_type + kFirstViewType;
  return {id, group_names[s.selected_group], type_names[type_index]};
}

std::vector<MessageArg> selection_names(const CommandLine& s) {
  const SelectionNames n = selected_names(s);
  return {std::uint64_t{n.id}, std::string(n.group), std::string(n.type)};
}

Writing writing_of(const CommandLine& line) {
  return (line.option_flags & OPT_DRY_RUN) ? Writing::DryRun : Writing::Apply;
}

// Returns nullopt when the write met no failure, which leaves the wording of the result to the
// calling mode.
std::optional<RunOutcome> taking_outcome(const WriteOutcome& outcome, const std::string& path, const Store& store,
                                         const WritingWords& words) {
  // A mode that supplies no message for a case falls back to the store's own open failure.
  const auto about = [&](std::optional<MessageId> id) -> RunOutcome {
    if (!id) return failed_to_open(path, store.open_failure(), words.status);
    return {words.status, *id, words.about, std::nullopt};
  };
  switch (outcome.failure) {
    case TakeFailure::None:
      return std::nullopt;
    case TakeFailure::Busy:
      return in_use(path, words.status, ModeEffect::ChangesFile);
    case TakeFailure::InTheWay:
      return RunOutcome{words.status, MessageId::JournalInTheWay, {journal_path(path)}, std::nullopt};
    case TakeFailure::RollBackUnwritten:
      return RunOutcome{words.status,
                        MessageId::LeftHalfChanged,
                        {path, std::string(interrupted_change(store.rolled_back()))},
                        std::nullopt};
    case TakeFailure::OpenFailed:
      return failed_to_open(path, store.open_failure(), words.status);
    case TakeFailure::HalfChanged:
      return about(words.half_changed);
    case TakeFailure::ChangedSince:
    case TakeFailure::NotUpdated:
      break;
  }
  // ChangedSince shares the wording of NotUpdated but never takes the variant with a reason, which
  // also needs a reason text and a message from the mode.
  const bool why = outcome.failure == TakeFailure::NotUpdated && !outcome.not_updated.empty() && words.not_updated_why;
  RunOutcome refused = about(why ? words.not_updated_why : words.not_updated);
  // The reason goes after the mode's own arguments, so the message has to expect it last.
  if (why) refused.args.emplace_back(outcome.not_updated);
  if (!outcome.journal_not_created.empty()) {
    refused.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), outcome.journal_not_created}};
  }
  return refused;
}

std::optional<RecordId> record_to_change(ModeRun& run, RunOutcome& refused) {
  const CommandLine& line = run.line;
  // A dry run's text names the file before its plan.
  if (run.json || (line.option_flags & OPT_DRY_RUN)) announce_file(run);
  // Tested before selected_address, so a negative number is never turned into a record id.
  if (line.selected_group < 0 || line.selected_type < 0) {
    refused = {EXIT_FAILED, MessageId::InvalidRecord, {}, std::nullopt};
    return std::nullopt;
  }
  const Address a = selected_address(line);
  return make_record_id(a.table, a.slot) & 0xFFFF;
}

void say_recovery(ModeRun& run, const WriteOutcome& outcome, Recovery recovery) {
  // taking_outcome already words this failure as LeftHalfChanged; reporting it here too would
  // print it twice.
  if (outcome.failure == TakeFailure::RollBackUnwritten) return;
  report_recovery(run.standard_error, run.line.config_path, recovery, run.store.rolled_back());
}

// `would` may be null, and is looked at only in a dry run. The record is printed first, so the
// plan follows it.
RunOutcome record_change_end(ModeRun& run, const AddressedRecord& record, const WritePlan* would,
                             RunOutcome outcome) {
  run.printer.addressed_record(record);
  if (writing_of(run.line) == Writing::DryRun) return dry_run_outcome(run.printer, run.store, would, outcome);
  return outcome;
}

RunOutcome dry_run_outcome(RunPrinter& printer, const Store& store, const WritePlan* plan, RunOutcome outcome) {
  if (plan != nullptr) printer.plan(*plan, store.header());
  // Set even without a plan, so a refused dry run is still marked as one.
  outcome.dry_run = true;
  return outcome;
}

// The file is opened only to learn its size and closed again before returning. If it cannot be
// opened, its name has been printed and nothing else is said, since the change that follows
// reports its own failure.
void announce_file(ModeRun& run) {
  const std::string& path = run.line.config_path;
  run.printer.file(path);
  std::unique_ptr<File> file = run.files.open(path, OpenMode::ReadOnly);
  if (!file) return;
  if (const std::optional<std::uint64_t> size = file->size()) run.printer.file_size(*size);
  file->close();
}

RunOutcome run_usage(ModeRun& run) {
  // No mode: the usage text; a wrong line unless the line is empty (a file
  // name alone, or /l/c taken for one, must not pass in a script).
  if (run_mode(run.line) == RunMode::None && run.arguments) {
    return {EXIT_COMMAND_LINE, MessageId::UsageError, {}, std::nullopt};
  }
  return {EXIT_OK, MessageId::Usage, {}, std::nullopt};
}

RunOutcome run_line_error(ModeRun& run) {
  return {EXIT_COMMAND_LINE, run.line.error, {run.line.error_text}, std::nullopt};
}

}  // namespace kalvero
