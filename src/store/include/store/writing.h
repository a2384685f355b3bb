// How a writing mode takes the file it works on. A run that writes opens it
// read-write under the exclusive lock and hands its plan to the applier
// (store/plan.h); a dry run opens it read-only under the shared lock, builds
// the same plan, and writes nothing. Either way what an interrupted change
// left is rolled back first, as every run does.
#pragma once

#include <cstdint>
#include <memory>

#include "io/file_api.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/store.h"

namespace kalvero {

enum class Writing : std::uint8_t { Apply, DryRun };

enum class Taken : std::uint8_t {
  Open,
  Rejected,  // cannot be opened read-write (a dry run asks too), or no configuration file
  Busy,      // another run held the lock too long
  InTheWay,  // a file of the journal's name that is no journal
  Mismatch,  // a journal left that does not fit the file
  ReadOnly,  // a journal left whose roll-back could not be written
};

struct TakenFile {
  Taken taken = Taken::Rejected;
  std::unique_ptr<File> handle;  // set when Open
};

// Opens and locks the store's file for the mode as `writing` asks, after
// any roll-back (*recovery says what was found). A dry run holds only the
// shared lock, but the file must open read-write too, as the run it stands
// for needs: it opens, and is closed at once, without a byte written. When
// Rejected, the store's open_failure() says why.
TakenFile take_file(Store& store, Writing writing, Recovery* recovery = nullptr);

// What a writing mode does with the plan it built: applies it, or, for a
// dry run, checks it as the applier would (check_plan, reading only) and
// writes nothing. Written for a dry run means the plan would be written.
Applied carry_out(Store& store, File& file, const WritePlan& plan, Writing writing,
                  std::string* not_created = nullptr);

}  // namespace kalvero
