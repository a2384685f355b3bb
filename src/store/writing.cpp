#include "store/writing.h"

#include <utility>

namespace kalvero {

std::unique_ptr<File> take_file(Store& store, Writing writing, Recovery& recovery, Taking taking) {
  const OpenMode mode = writing == Writing::Apply ? OpenMode::ReadWrite : OpenMode::ReadOnly;
  Guarded guarded = open_guarded(store.files(), store.config_path(), mode);
  recovery = guarded.recovery;
  store.set_rolled_back(guarded.rolled_back);
  const bool as_it_is = taking == Taking::AsIs;
  switch (recovery) {
    case Recovery::Busy:
    case Recovery::InTheWay:
      return nullptr;
    case Recovery::Mismatch:
    case Recovery::RollBackUnwritten:
      if (!as_it_is) return nullptr;
      break;
    default:
      break;
  }
  // A file taken as it is needs no header of a configuration file; one
  // that does not open is refused as the store refuses it.
  std::unique_ptr<File> handle = as_it_is && guarded.file
                                     ? std::move(guarded.file)
                                     : store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle || writing == Writing::Apply) return handle;
  // The run it stands for opens the file read-write. A lock belongs to the
  // handle that took it, so this one, opened and closed, leaves it held.
  OpenResult writable = store.files().open_file(store.config_path(), OpenMode::ReadWrite);
  if (!writable.file) {
    handle->close();
    store.store_accept(nullptr, std::move(writable.reason));
    return nullptr;
  }
  writable.file->close();
  return handle;
}

TakenToRead take_file_to_read(Store& store, Reading reading) {
  Guarded guarded = open_guarded(store.files(), store.config_path(), OpenMode::ReadOnly);
  store.set_rolled_back(guarded.rolled_back);
  TakenToRead taken;
  taken.recovery = guarded.recovery;
  if (taken.recovery == Recovery::Busy) return taken;
  if (reading == Reading::Accepted) {
    taken.file = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  } else {
    taken.file = std::move(guarded.file);
    taken.reason = std::move(guarded.reason);
  }
  if (!taken.file) return taken;
  taken.size = taken.file->size();
  // The reports read the header from the store's cache whether or not it
  // passed its checks.
  if (reading == Reading::Accepted) store.load_header(taken.file.get());
  return taken;
}

Applied carry_out(Store& store, File& file, const WritePlan& plan, Writing writing, std::string* not_created,
                  std::string* not_updated) {
  if (writing == Writing::Apply) return apply_plan(store, file, plan, not_created, not_updated);
  // A dry run refuses what the applier would: a plan the check refuses, and
  // one whose journal could not be made (a name in the way, a folder that
  // is missing or may not be written).
  if (check_plan(plan, file, not_updated) != PlanCheck::Keeps) return Applied::Refused;
  FileStatus journal = store.files().could_create(journal_path(store.config_path()));
  if (!journal) {
    if (not_created != nullptr) *not_created = std::move(journal.reason);
    return Applied::NotWritten;
  }
  return Applied::WouldBeWritten;
}

bool carry_out(Store& store, File& file, const WritePlan& plan, Writing writing, WriteOutcome& outcome) {
  switch (carry_out(store, file, plan, writing, &outcome.journal_not_created, &outcome.not_updated)) {
    case Applied::Written:
    case Applied::WouldBeWritten:
      return true;
    case Applied::Refused:
    case Applied::NotWritten:
      outcome.failure = TakeFailure::NotUpdated;
      return false;
    case Applied::HalfChanged:
      outcome.failure = TakeFailure::HalfChanged;
      return false;
  }
  return false;
}

}  // namespace kalvero
