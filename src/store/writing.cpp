#include "store/writing.h"

#include <utility>

namespace kalvero {

std::unique_ptr<File> take_file(Store& store, Writing writing, Recovery& recovery, Taking taking) {
  const OpenMode mode = writing == Writing::Apply ? OpenMode::ReadWrite : OpenMode::ReadOnly;
  Guarded guarded = open_guarded(store.files(), store.config_path(), mode);
  recovery = guarded.recovery;
  store.set_rolled_back(guarded.rolled_back);
  const bool as_it_is = taking == Taking::AsItIs;
  switch (recovery) {
    case Recovery::Busy:
    case Recovery::InTheWay:
      return nullptr;
    case Recovery::Mismatch:
    case Recovery::ReadOnly:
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

Applied carry_out(Store& store, File& file, const WritePlan& plan, Writing writing, std::string* not_created) {
  if (writing == Writing::Apply) return apply_plan(store, file, plan, not_created);
  return check_plan(plan, file) == PlanCheck::Keeps ? Applied::Written : Applied::Refused;
}

}  // namespace kalvero
