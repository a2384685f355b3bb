// What each mode of a run is, in one row: its letter, what its document
// names it, what it does to files, whether a dry run stands in for it, how a
// run over several files sums it up, what is said when its report is lost
// after it changed a file, and the function that runs it on one file. The
// parser, the driver and the run over several files all read these rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "app/command_line.h"
#include "io/file_api.h"
#include "io/output.h"
#include "report/messages.h"
#include "report/printer.h"
#include "store/store.h"

namespace kalvero {

// What one file's run of a mode works with.
struct ModeRun {
  const CommandLine& line;
  FileSystem& files;
  Store& store;  // on line.config_path
  RunPrinter& printer;
  OutputSink& standard_error;
  bool json = false;       // the report is a JSON document
  bool arguments = false;  // the command line holds arguments
};

// What a mode does to the files it is given.
enum class ModeEffect : std::uint8_t {
  Reads,        // reads them (and rolls back what an interrupted change left)
  ChangesFile,  // changes the configuration file: one file at a time, never standard input
};

struct ModeRow {
  RunMode mode;
  char letter;      // its option; 0 for a run that names no mode, and for a view (/l, /s)
  Command command;  // what its document names it (a view's is refined by /l and /s)
  ModeEffect effect;
  bool dry_run;  // /n stands in for it
  // The counts that end a run over several files, and whether its text
  // report ends with them too (a JSON run always has its summary document).
  MessageId summary;
  bool summary_in_text;
  // The status of a file the mode finds problems in; a file that ends with
  // EXIT_OK, or with EXIT_REPAIRED where `repaired_is_clean`, is without
  // problems; any other status is a file that could not be read.
  int problems_status;
  bool repaired_is_clean;
  // Said on standard error when the report is lost after the run changed a
  // file; nothing for a mode that changes none.
  std::optional<MessageId> lost_after_change;
  RunOutcome (*run)(ModeRun& run);
};

std::span<const ModeRow> mode_table();
const ModeRow& mode_row(RunMode mode);

// What the document of a run names it: the mode's command, and for a view
// the listing, the dump or the one record its options ask for.
Command command_of(RunMode mode, std::uint16_t flags);

}  // namespace kalvero
