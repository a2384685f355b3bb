// What the runs of the modes (src/app/modes/) share: the outcomes every mode
// ends with alike, the record a selection addresses and the names it is
// reported under, and the reading form of taking a file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modes.h"
#include "io/file_api.h"
#include "io/output.h"
#include "report/messages.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/store.h"
#include "store/writing.h"

namespace kalvero {

void write_message(OutputSink& sink, MessageId id, std::vector<MessageArg> args);

// Says on standard error what the run found left by an interrupted change;
// true when that is a problem of the file.
bool report_recovery(OutputSink& standard_error, const std::string& path, Recovery recovery,
                     Operation rolled_back);

// A file another program's lock kept from the run, in the words of a mode
// that reads it or of one that changes it.
RunOutcome in_use(const std::string& path, int exit_status, ModeEffect effect);
RunOutcome failed_to_open(const std::string& path, OpenFailure why, int exit_status);
// A count, and the message for none or for some.
RunOutcome counted(std::uint64_t count, MessageId none, MessageId some);

// A reading mode's file, taken as take_file_to_read takes it, with what the
// roll-back found said on standard error. Nothing, and `refused` the
// outcome, when the file is in use or cannot be opened (with the
// status `statuses` gives); `left_over` tells whether the roll-back left a problem.
struct ReadFile {
  std::unique_ptr<File> file;
  std::optional<std::uint64_t> size;
  bool left_over = false;
  std::optional<RunOutcome> refused;
};
struct ReadStatuses {
  int in_use;          // another run's lock held it
  int cannot_be_read;  // it could not be opened, or is no configuration file
};
ReadFile read_file(ModeRun& run, Store& store, const std::string& path, Reading reading, ReadStatuses statuses);

// The table and slot a selection addresses: numbers name them directly; a
// mobile group names the mobile slot of its type in the table it shares.
struct Address {
  int table;
  int slot;
};
Address selected_address(const CommandLine& s);

// The identifier, group name and type name a selection is reported under.
struct SelectionNames {
  std::uint16_t id;
  const char* group;
  const char* type;
};
SelectionNames selected_names(const CommandLine& s);
// The same as a message's arguments.
std::vector<MessageArg> selection_names(const CommandLine& s);

Writing writing_of(const CommandLine& line);

// How a writing mode ends when something kept it from its work or from
// writing its plan (WriteOutcome): the lines every writing mode shares, with
// the mode's status, and its own lines of a file that could not be updated
// or was left half-changed, about the record it names. Nothing when nothing
// kept it.
struct WritingWords {
  int status;
  std::vector<MessageArg> about;
  std::optional<MessageId> not_updated;  // nothing: a mode that only fails to open
  std::optional<MessageId> half_changed;
  // The not_updated line with the reason after it, in parentheses: the
  // rule's words or the system's reason (WriteOutcome::not_updated).
  std::optional<MessageId> not_updated_why = std::nullopt;
};
std::optional<RunOutcome> taking_outcome(const WriteOutcome& outcome, const std::string& path, const Store& store,
                                         const WritingWords& words);

// The start of a writing mode that works on the one record the line
// selects: the file named first for a document or a dry run, then the
// record's ID; nothing, and `refused` the outcome, when the line selects no
// record.
std::optional<RecordId> record_to_change(ModeRun& run, RunOutcome& refused);

// What the roll-back found, on standard error, unless it is the mode's own
// outcome (a roll-back that could not be written).
void say_recovery(ModeRun& run, const WriteOutcome& outcome, Recovery recovery);

// How a writing mode ends on the record it addresses: the record shown,
// then for a dry run the plan, when the run it stands for would write it
// (`would`), and the mode's outcome.
RunOutcome record_change_end(ModeRun& run, const AddressedRecord& record, const WritePlan* would,
                             RunOutcome outcome);

// How a dry run ends: the plan of its mode, when the run it stands for would
// write it, then the outcome that run would have.
RunOutcome dry_run_outcome(RunPrinter& printer, const Store& store, const WritePlan* plan, RunOutcome outcome);

// The file a writing mode works on and its size beforehand, for the document
// and a dry run's text (a run's text names the file only in its result line).
void announce_file(ModeRun& run);

}  // namespace kalvero
