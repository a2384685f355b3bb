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

// What kept a writing mode from its work, or from writing its plan: the
// part of every writing mode's outcome that is not its own.
enum class TakeFailure : std::uint8_t {
  None,
  Busy,               // another run held the lock too long
  InTheWay,           // a file of the journal's name that is no journal
  ChangedSince,       // a journal left that does not fit the file, which was changed since
  RollBackUnwritten,  // a journal left whose roll-back could not be written: the file stays half-changed
  OpenFailed,         // cannot open read-write, or rejected (the store's open_failure() says why)
  NotUpdated,         // the plan was refused or could not be written: the file is as it was
  HalfChanged,        // a write and putting it back failed; the journal stays for the next run
};

// The shared part of a writing mode's outcome; each mode's result adds its
// own refusals to it.
struct WriteOutcome {
  TakeFailure failure = TakeFailure::None;
  // When the journal could not be created: the system's reason.
  std::string journal_not_created;
  // For NotUpdated and HalfChanged: the system's reason of the write, the
  // truncation or the sync that failed, when one was had.
  std::string not_updated;
  bool failed() const { return failure != TakeFailure::None; }
};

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
// dry run, checks it as the applier would (check_plan, reading only), and
// that its journal could be created (FileSystem::could_create), and writes
// nothing. WouldBeWritten for a dry run means the plan would be written;
// Refused and NotWritten, and the reasons, are the run's.
Applied carry_out(Store& store, File& file, const WritePlan& plan, Writing writing,
                  std::string* not_created = nullptr, std::string* not_updated = nullptr);

// The same for a mode whose outcome is a WriteOutcome: true when the plan
// was written (for a dry run: would be); otherwise `outcome` says why not.
bool carry_out(Store& store, File& file, const WritePlan& plan, Writing writing, WriteOutcome& outcome);

// A writing mode's run on the file taken as `writing` and `taking` ask:
// *recovery says what the roll-back found. A file the run cannot work on
// ends with its TakeFailure (Busy, InTheWay, ChangedSince,
// RollBackUnwritten or OpenFailed; a file taken as it is goes on past what a
// journal left, and fails only to open); otherwise `work` runs on the open
// handle, which is closed after. `Outcome` is a WriteOutcome.
template <typename Outcome, typename Work>
Outcome on_taken_file(Store& store, Writing writing, Recovery* recovery, Work&& work,
                      Taking taking = Taking::Accepted) {
  Recovery found = Recovery::None;
  std::unique_ptr<File> handle = take_file(store, writing, found, taking);
  if (recovery != nullptr) *recovery = found;
  Outcome o;
  switch (found) {
    case Recovery::Busy: o.failure = TakeFailure::Busy; return o;
    case Recovery::InTheWay: o.failure = TakeFailure::InTheWay; return o;
    default: break;
  }
  if (!handle) {
    const bool as_it_is = taking == Taking::AsIs;
    switch (found) {
      case Recovery::Mismatch: o.failure = as_it_is ? TakeFailure::OpenFailed : TakeFailure::ChangedSince; return o;
      case Recovery::RollBackUnwritten:
        o.failure = as_it_is ? TakeFailure::OpenFailed : TakeFailure::RollBackUnwritten;
        return o;
      default: o.failure = TakeFailure::OpenFailed; return o;
    }
  }
  o = work(handle.get());
  handle->close();
  return o;
}

}  // namespace kalvero
