// The undeletion (/u) of one record from its deleted copy, and its dry run.
#include "app/mode_support.h"
#include "store/undelete.h"

namespace kalvero {

namespace {

// How an undeletion ends: the one place its result becomes words.
RunOutcome undeletion_outcome(const Undeletion& undeletion, const CommandLine& line, Store& store) {
  // Starts from EXIT_FAILED with the id, group and type as arguments; `more` is appended after
  // those three.
  const auto about_record = [&](MessageId id, std::vector<MessageArg> more = {}) {
    RunOutcome outcome{EXIT_FAILED, id, selection_names(line), std::nullopt};
    outcome.args.insert(outcome.args.end(), more.begin(), more.end());
    return outcome;
  };
  const WritingWords words{EXIT_FAILED, selection_names(line), MessageId::UndeleteNotUpdated,
                           MessageId::UndeleteHalfChanged, MessageId::UndeleteNotUpdatedWhy};
  // A failure to take or write the file comes first; `result` is consulted only when there was
  // none.
  if (std::optional<RunOutcome> refused = taking_outcome(undeletion, line.config_path, store, words)) {
    return *refused;
  }
  const std::uint64_t offset = undeletion.offset.value_or(0);
  switch (undeletion.result) {
    case UndeleteResult::Restored: {
      RunOutcome outcome =
          about_record(writing_of(line) == Writing::DryRun ? MessageId::WouldRestore : MessageId::Undeleted, {offset});
      // about_record set EXIT_FAILED, so success has to override it. A dry run also ends in
      // EXIT_OK, but with changed_file false.
      outcome.exit_status = EXIT_OK;
      outcome.changed_file = writing_of(line) == Writing::Apply;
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
  }
  // Reached only if the result matches no case above.
  return {};
}

}  // namespace

// Runs in a fixed order: check the selection, attempt the undeletion, tell any recovery, then
// print the record and its outcome. The early return matters because selected_names uses the
// selection to index name tables.
RunOutcome run_undelete(ModeRun& run) {
  RunOutcome refused;
  const std::optional<RecordId> id = record_to_change(run, refused);
  if (!id) return refused;
  Recovery recovery = Recovery::None;
  // Fills `recovery` through the pointer, and in a dry run takes the same path with
  // Writing::DryRun.
  const Undeletion undeletion = undelete_record_by_id(run.store, *id, &recovery, writing_of(run.line));
  say_recovery(run, undeletion, recovery);
  const Address a = selected_address(run.line);
  const SelectionNames names = selected_names(run.line);
  // The plan is passed on only for a record that can be restored; a refusal passes null and prints
  // no plan. The pointer refers to the local `undeletion`, which outlives the call.
  const bool would = !undeletion.failed() && undeletion.result == UndeleteResult::Restored;
  return record_change_end(run, {a.table, a.slot, names.group, names.type, undeletion.offset, undeletion.length},
                           would ? &undeletion.plan : nullptr, undeletion_outcome(undeletion, run.line, run.store));
}

}  // namespace kalvero
