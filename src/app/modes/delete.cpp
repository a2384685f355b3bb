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
                           MessageId::DeleteHalfChanged, MessageId::DeleteNotUpdatedWhy};
  // An end that taking_outcome puts into words returns here; the switch sees only what it leaves.
  if (std::optional<RunOutcome> refused = taking_outcome(deletion, line.config_path, store, words)) return *refused;
  switch (deletion.result) {
    case DeleteResult::Deleted: {
      RunOutcome outcome{EXIT_OK, MessageId::Deleted, selection_names(line), std::nullopt};
      // Set for a real deletion only, so that a report lost afterwards is told as
      // OutputLostAfterDeletion.
      outcome.changed_file = true;
      return outcome;
    }
    case DeleteResult::WouldDelete:
      return {EXIT_OK, MessageId::WouldDelete, selection_names(line), std::nullopt};
    case DeleteResult::NotFound:
      return about_record(MessageId::DeleteNotFound);
    case DeleteResult::NoSuchRecord: {
      RunOutcome outcome = about_record(MessageId::SlotNamesNoRecord);
      // The offset follows the names as the last argument, 0 when the deletion holds no slot.
      outcome.args.emplace_back(std::uint64_t{deletion.slot ? deletion.slot->offset : 0});
      return outcome;
    }
  }
  return {};
}

}  // namespace

RunOutcome run_delete(ModeRun& run) {
  RunOutcome refused;
  const std::optional<RecordId> id = record_to_change(run, refused);
  // Without an id nothing is deleted, and the run ends with what record_to_change put in
  // `refused`.
  if (!id) return refused;
  Recovery recovery = Recovery::None;
  // One call serves both the deletion and its dry run; writing_of tells them apart.
  const Deletion deletion = delete_record_by_id(run.store, *id, &recovery, writing_of(run.line));
  say_recovery(run, deletion, recovery);
  const Address a = selected_address(run.line);
  const SelectionNames names = selected_names(run.line);
  // Offset and length stay empty unless the deletion found a slot.
  AddressedRecord record{a.table, a.slot, names.group, names.type, std::nullopt, std::nullopt};
  if (deletion.slot) {
    record.offset = deletion.slot->offset;
    record.length = deletion.slot->length;
  }
  // The plan is dereferenced only for a dry run that succeeded; every other end passes nullptr.
  const bool would = !deletion.failed() && deletion.result == DeleteResult::WouldDelete;
  return record_change_end(run, record, would ? &*deletion.plan : nullptr,
                           deletion_outcome(deletion, run.line, run.store));
}

}  // namespace kalvero
