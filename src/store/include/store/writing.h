// How a writing mode takes the file it works on. A run that writes opens it
// read-write under the exclusive lock and hands its plan to the applier
// (store/plan.h); a dry run opens it read-only under the shared lock, builds
// the same plan, and writes nothing. Either way what an interrupted change
// left is rolled back first, as every run does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "io/file_api.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/store.h"

namespace kalvero {

enum class Writing : std::uint8_t { Apply, DryRun };

// How a reading mode takes its file: read-only under the shared lock, after
// any roll-back, as every run does.
enum class Reading : std::uint8_t {
  Accepted,  // only a configuration file (the store's check), its header loaded into the store's cache
  AsIs,      // whatever the file holds: a file the store would reject is what the check reads
};

struct TakenToRead {
  std::unique_ptr<File> file;  // nothing: in use, or it cannot be used (see below)
  Recovery recovery = Recovery::None;
  // Why it cannot be used: for Accepted the store's open_failure(); for AsIs
  // the system's reason it did not open (failure_to_open).
  std::string reason;
  std::optional<std::uint64_t> size;  // nothing when the file's size cannot be read
};
TakenToRead take_file_to_read(Store& store, Reading reading);

// Which file a writing mode works on: a configuration file the store
// accepts, or, for the repair, the file as it is, whatever its header and
// whatever a journal left that could not be rolled back (Mismatch,
// ReadOnly).
enum class Taking : std::uint8_t { Accepted, AsIs };

// Opens and locks the store's file for the mode as `writing` asks, after
// any roll-back (`recovery` says what was found). Nothing when the roll-back
// leaves the run nothing to do (Busy, InTheWay, and unless the file is taken
// as it is, Mismatch and ReadOnly), or the file cannot be used: the store's
// open_failure() says why. A dry run holds only the shared lock, but the
// file must open read-write too, as the run it stands for needs: it opens,
// and is closed at once, without a byte written.
std::unique_ptr<File> take_file(Store& store, Writing writing, Recovery& recovery,
                                Taking taking = Taking::Accepted);

// What a writing mode does with the plan it built: applies it, or, for a
// dry run, checks it as the applier would (check_plan, reading only) and
// writes nothing. Written for a dry run means the plan would be written.
Applied carry_out(Store& store, File& file, const WritePlan& plan, Writing writing,
                  std::string* not_created = nullptr);

// A writing mode's run on the file taken as `writing` and `taking` ask:
// *recovery says what the roll-back found. A file the run cannot work on
// ends with the mode's result for it (its result enum's Busy, InTheWay,
// Mismatch, ReadOnly or OpenFailed); otherwise `work` runs on the open
// handle, which is closed after.
template <typename Outcome, typename Work>
Outcome on_taken_file(Store& store, Writing writing, Recovery* recovery, Work&& work,
                      Taking taking = Taking::Accepted) {
  Recovery found = Recovery::None;
  std::unique_ptr<File> handle = take_file(store, writing, found, taking);
  if (recovery != nullptr) *recovery = found;
  Outcome o;
  using Result = decltype(o.result);
  switch (found) {
    case Recovery::Busy: o.result = Result::Busy; return o;
    case Recovery::InTheWay: o.result = Result::InTheWay; return o;
    default: break;
  }
  if (!handle) {
    const bool as_it_is = taking == Taking::AsIs;
    switch (found) {
      case Recovery::Mismatch: o.result = as_it_is ? Result::OpenFailed : Result::Mismatch; return o;
      case Recovery::ReadOnly: o.result = as_it_is ? Result::OpenFailed : Result::ReadOnly; return o;
      default: o.result = Result::OpenFailed; return o;
    }
  }
  o = work(handle.get());
  handle->close();
  return o;
}

}  // namespace kalvero
