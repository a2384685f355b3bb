// The deletion (/d) of one record, and its dry run.
#include "app/mode_support.h"
#include "store/delete.h"

namespace kalvero {

namespace {

// How a deletion ends: the one place its result becomes words.
RunOutcome deletion_outcome(const Deletion& deletion, const CommandLine& line, Store& store) {
  const auto about_record = [&](MessageId id) {
    return RunOutcome{EXIT_FAILED, id, selection_names(line), std::nullopt};
  };
  const WritingWords words{EXIT_FAILED, selection_names(line), MessageId::DeleteNotUpdated,
                           MessageId::DeleteHalfChanged};
  if (std::optional<RunOutcome> refused = taking_outcome(deletion, line.config_path, store, words)) return *refused;
  switch (deletion.result) {
    case DeleteResult::Deleted: {
      RunOutcome outcome{EXIT_OK, MessageId::Deleted, selection_names(line), std::nullopt};
      outcome.changed_file = true;
      return outcome;
    }
    case DeleteResult::WouldDelete:
      return {EXIT_OK, MessageId::WouldDelete, selection_names(line), std::nullopt};
    case DeleteResult::NotFound:
      return about_record(MessageId::DeleteNotFound);
    case DeleteResult::NoSuchRecord: {
      RunOutcome outcome = about_record(MessageId::SlotNamesNoRecord);
      outcome.args.emplace_back(std::uint64_t{deletion.slot ? deletion.slot->offset : 0});
      return outcome;
    }
  }
  return {};
}

}  // namespace

RunOutcome run_delete(ModeRun& run) {
  const CommandLine& line = run.line;
  Store& store = run.store;
  RunPrinter& printer = run.printer;
  // A dry run's text names the file before its plan.
  if (run.json || (line.option_flags & OPT_DRY_RUN)) announce_file(run);
  if (line.selected_group < 0 || line.selected_type < 0) {
    return {EXIT_FAILED, MessageId::InvalidRecord, {}, std::nullopt};
  }
  const Address a = selected_address(line);
  Recovery recovery = Recovery::None;
  const Deletion deletion =
      delete_record_by_id(store, make_record_id(a.table, a.slot) & 0xFFFF, &recovery, writing_of(line));
  // A roll-back that could not be written is the deletion's own outcome.
  if (deletion.failure != TakeFailure::RollBackUnwritten) report_recovery(run.standard_error, line.config_path, recovery, store.rolled_back());
  const SelectionNames names = selected_names(line);
  AddressedRecord record{a.table, a.slot, names.group, names.type, std::nullopt, std::nullopt};
  if (deletion.slot) {
    record.offset = deletion.slot->offset;
    record.length = deletion.slot->length;
  }
  printer.addressed_record(record);
  if (writing_of(line) == Writing::DryRun) {
    const bool would = !deletion.failed() && deletion.result == DeleteResult::WouldDelete;
    return dry_run_outcome(printer, store, would ? &*deletion.plan : nullptr, deletion_outcome(deletion, line, store));
  }
  return deletion_outcome(deletion, line, store);
}

}  // namespace kalvero
