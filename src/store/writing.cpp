#include "store/writing.h"

#include <utility>

namespace kalvero {

TakenFile take_file(Store& store, Writing writing, Recovery* recovery) {
  const OpenMode mode = writing == Writing::Apply ? OpenMode::ReadWrite : OpenMode::ReadOnly;
  Guarded guarded = open_guarded(store.files(), store.config_path(), mode);
  if (recovery != nullptr) *recovery = guarded.recovery;
  TakenFile taken;
  switch (guarded.recovery) {
    case Recovery::Busy: taken.taken = Taken::Busy; return taken;
    case Recovery::InTheWay: taken.taken = Taken::InTheWay; return taken;
    case Recovery::Mismatch: taken.taken = Taken::Mismatch; return taken;
    case Recovery::ReadOnly: taken.taken = Taken::ReadOnly; return taken;
    default: break;
  }
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (handle && writing == Writing::DryRun) {
    // The run it stands for opens the file read-write; an flock belongs to
    // its own handle, so this one, opened and closed, leaves the shared
    // lock held.
    OpenResult writable = store.files().open_file(store.config_path(), OpenMode::ReadWrite);
    if (!writable.file) {
      handle->close();
      handle.reset();
      store.store_accept(nullptr, std::move(writable.reason));
    } else {
      writable.file->close();
    }
  }
  if (!handle) return taken;
  taken.taken = Taken::Open;
  taken.handle = std::move(handle);
  return taken;
}

Applied carry_out(Store& store, File& file, const WritePlan& plan, Writing writing, std::string* not_created) {
  if (writing == Writing::Apply) return apply_plan(store, file, plan, not_created);
  return check_plan(plan, file) == PlanCheck::Keeps ? Applied::Written : Applied::Refused;
}

}  // namespace kalvero
