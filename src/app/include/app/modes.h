// The modes of a run, one row each: the option that selects it and how it
// goes with the others, what it asks of the rest of the line, what its
// document names it, what it does to files, whether a dry run stands in for
// it, how a run over several files sums it up, what is said when its report
// is lost after it changed a file, and the function that runs it on one
// file. The parser, the driver and the run over several files all read
// these rows; a new mode is a row here and its run (src/app/modes/).
#pragma once

#include <array>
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

enum class RunMode : std::uint8_t { None, Help, List, Show, Delete, Check, Compare, Error, Undelete, Repair };

// The bit a mode's option sets in CommandLine::option_flags.
constexpr std::uint32_t mode_flag(RunMode mode) { return std::uint32_t{1} << (16 + static_cast<int>(mode)); }

// OptionFlags bits: those of the modes, then those of the other options.
inline constexpr std::uint32_t OPT_HELP = mode_flag(RunMode::Help);
inline constexpr std::uint32_t OPT_LIST = mode_flag(RunMode::List);
inline constexpr std::uint32_t OPT_SHOW = mode_flag(RunMode::Show);
inline constexpr std::uint32_t OPT_DELETE = mode_flag(RunMode::Delete);
inline constexpr std::uint32_t OPT_CHECK = mode_flag(RunMode::Check);
inline constexpr std::uint32_t OPT_COMPARE = mode_flag(RunMode::Compare);
inline constexpr std::uint32_t OPT_UNDELETE = mode_flag(RunMode::Undelete);
inline constexpr std::uint32_t OPT_REPAIR = mode_flag(RunMode::Repair);
inline constexpr std::uint32_t OPT_DRY_RUN = 0x0008;
inline constexpr std::uint32_t OPT_FULL_DUMP = 0x0040;
inline constexpr std::uint32_t OPT_GROUP_GIVEN = 0x0100;
inline constexpr std::uint32_t OPT_TYPE_GIVEN = 0x0200;
inline constexpr std::uint32_t OPT_YES = 0x2000;

// How a mode goes with the other modes a line gives.
enum class Clash : std::uint8_t {
  None,      // no mode, or /?, which wins over any other
  Together,  // two or more of these given, the error line names them all
  Alone,     // given with any other mode, the error line names it and the first other
  // Given with any other mode, the error line names it and that mode; told
  // only after the clashes above.
  Last,
};

// What a mode asks of /g and /t.
enum class Selection : std::uint8_t {
  Ignored,   // nothing: they play no part
  Paired,    // nothing, but one given without the other is missing its pair
  Optional,  // both or neither
  Required,  // both
  OrAll,     // both, or neither for the whole file (the full dump)
};

// Which files must be configuration files before the run starts.
enum class Probe : std::uint8_t {
  None,        // none: the mode reads any file, or probes it itself
  ConfigFile,  // the configuration file
  BothFiles,   // the configuration file and the other file
};

// What a mode does to the files it is given.
enum class ModeEffect : std::uint8_t {
  Reads,        // reads them (and rolls back what an interrupted change left)
  ChangesFile,  // changes the configuration file: one file at a time, never standard input
};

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

// What an option does with its value (nullptr for one without) once its
// flag is set; `last` tells whether the option ends the line or stands
// before an empty argument. A wrong value sets the line's error.
using TakeValue = void (*)(CommandLine& line, const char* value, bool last);

struct ModeRow {
  RunMode mode;
  // Its option, /x or -x in either case (0 for a run no option selects), and
  // the name of the option's value in the line that says it is missing
  // (nullptr for an option that takes none).
  char letter;
  const char* value;
  Clash clash;
  TakeValue take;  // may be nullptr: the flag is all
  Selection selection;
  Probe probe;
  Command command;  // what its document names it (a full dump's is refined by /s)
  ModeEffect effect;
  bool dry_run;  // /n stands in for it
  // The counts that end a run over several files (FilesChecked,
  // FilesCompared, FilesRead or FilesChanged), and whether its text report
  // ends with them too (a JSON run always has its summary document).
  MessageId summary;
  bool summary_in_text;
  // The status of a file the mode finds problems in (or refuses to change);
  // a file that ends with EXIT_OK, or with EXIT_REPAIRED where
  // `repaired_is_clean`, is without problems (read, changed); a file that
  // could not be opened or read, or ends with any other status, is one
  // that could not be read.
  int problems_status;
  bool repaired_is_clean;
  // Said on standard error when the report is lost after the run changed a
  // file; nothing for a mode that changes none.
  std::optional<MessageId> lost_after_change;
  RunOutcome (*run)(ModeRun& run);
};

// The run of each mode on one file (src/app/modes/).
RunOutcome run_usage(ModeRun& run);
RunOutcome run_line_error(ModeRun& run);
RunOutcome run_view(ModeRun& run);
RunOutcome run_check(ModeRun& run);
RunOutcome run_compare(ModeRun& run);
RunOutcome run_delete(ModeRun& run);
RunOutcome run_undelete(ModeRun& run);
RunOutcome run_repair(ModeRun& run);

// What the options of the modes do with their values.
void take_show(CommandLine& line, const char* value, bool last);
void take_other_file(CommandLine& line, const char* path, bool last);

namespace mode_rows {
using M = MessageId;
using E = ModeEffect;
using C = Clash;
using S = Selection;
using P = Probe;
inline constexpr std::nullopt_t kNone = std::nullopt;

// The modes with an option first, in the order the error line of a clash
// names them.
inline constexpr ModeRow kRows[] = {
    // clang-format off
    // mode, letter, value, clash, take, selection, probe, command, effect, dry run,
    //   summary, in text, problems, repaired clean, lost after a change, run
    {RunMode::Help, '?', nullptr, C::None, nullptr, S::Ignored, P::None,
     Command::Help, E::Reads, false,
     M::FilesChecked, false, EXIT_FAILED, false, kNone, run_usage},
    {RunMode::Show, 's', nullptr, C::Together, take_show, S::OrAll, P::None,
     Command::Show, E::Reads, false,
     M::FilesRead, false, EXIT_FAILED, false, kNone, run_view},
    {RunMode::Delete, 'd', nullptr, C::Together, nullptr, S::Required, P::None,
     Command::Delete, E::ChangesFile, true,
     M::FilesChanged, false, EXIT_FAILED, false, M::OutputLostAfterDeletion, run_delete},
    {RunMode::Undelete, 'u', nullptr, C::Last, nullptr, S::Required, P::None,
     Command::Undelete, E::ChangesFile, true,
     M::FilesChanged, false, EXIT_FAILED, false, M::OutputLostAfterRestore, run_undelete},
    {RunMode::List, 'l', nullptr, C::Together, nullptr, S::Paired, P::ConfigFile,
     Command::List, E::Reads, false,
     M::FilesRead, false, EXIT_FAILED, false, kNone, run_view},
    {RunMode::Compare, 'f', "<other filename>", C::Alone, take_other_file, S::Optional,
     P::BothFiles, Command::Compare, E::Reads, false,
     M::FilesCompared, true, EXIT_FAILED, false, kNone, run_compare},
    {RunMode::Check, 'c', nullptr, C::Alone, nullptr, S::Paired, P::None,
     Command::Check, E::Reads, false,
     M::FilesChecked, true, EXIT_FAILED, false, kNone, run_check},
    {RunMode::Repair, 'r', nullptr, C::None, nullptr, S::Ignored, P::None,
     Command::Repair, E::ChangesFile, true,
     M::FilesChecked, true, EXIT_PROBLEMS_LEFT, true, M::OutputLostAfterRepair, run_repair},
    // A line that names no mode shows the usage text; its file must be a
    // configuration file.
    {RunMode::None, 0, nullptr, C::None, nullptr, S::Ignored, P::ConfigFile,
     Command::Help, E::Reads, false,
     M::FilesChecked, false, EXIT_FAILED, false, kNone, run_usage},
    {RunMode::Error, 0, nullptr, C::None, nullptr, S::Ignored, P::None,
     Command::Error, E::Reads, false,
     M::FilesChecked, false, EXIT_FAILED, false, kNone, run_line_error},
    // clang-format on
};

}  // namespace mode_rows

inline constexpr auto& kModeRows = mode_rows::kRows;

constexpr bool every_mode_has_one_row() {
  for (int m = 0; m <= static_cast<int>(RunMode::Repair); ++m) {
    int rows = 0;
    for (const ModeRow& row : kModeRows) rows += static_cast<int>(row.mode) == m ? 1 : 0;
    if (rows != 1) return false;
  }
  return std::size(kModeRows) == static_cast<std::size_t>(RunMode::Repair) + 1;
}
static_assert(every_mode_has_one_row(), "a row for every mode, and one only");


constexpr std::span<const ModeRow> mode_table() { return kModeRows; }

constexpr const ModeRow& mode_row(RunMode mode) {
  for (const ModeRow& row : kModeRows) {
    if (row.mode == mode) return row;
  }
  return kModeRows[0];
}

// How many modes an option selects.
constexpr std::size_t modes_with_options() {
  std::size_t n = 0;
  for (const ModeRow& row : kModeRows) n += row.letter != 0 ? 1 : 0;
  return n;
}

// What the document of a run names it: the mode's command, and for /s
// without /g and /t the full dump.
Command command_of(RunMode mode, std::uint32_t flags);

}  // namespace kalvero
