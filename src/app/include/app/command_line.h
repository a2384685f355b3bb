// What a command line asks of a run: the option flags, the record selection,
// the configuration file, the /o file, and the first thing wrong with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/messages.h"

namespace kalvero {

// Exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;         // the operation failed after a valid command line
inline constexpr int EXIT_REPAIRED = 1;       // a repair mended every problem: the file checks clean
inline constexpr int EXIT_COMMAND_LINE = 2;   // an "ERROR: " line
inline constexpr int EXIT_OUTPUT = 3;         // output could not be written
inline constexpr int EXIT_PROBLEMS_LEFT = 4;  // a repair left problems in the file

// The name that stands for standard input, read once into memory.
inline constexpr const char* kStandardInputName = "-";

struct CommandLine {
  // The configuration file of the run, or of one file's run when the line
  // names several: then `config_paths` holds them all, in order (the line's,
  // then those of --files-from). Empty when the line names none.
  std::string config_path;
  std::vector<std::string> config_paths;
  std::string other_path;  // the file /f compares with
  std::uint32_t option_flags = 0;  // the OPT_* bits of app/modes.h
  std::int16_t selected_group = -1;
  std::int16_t selected_type = -1;
  // Set when /g gave a table number or /t a slot number: the field above
  // then holds that number, not the position of a name.
  bool group_by_number = false;
  bool type_by_number = false;

  // The first thing wrong with the line (one of the "ERROR: " messages), and
  // the argument its line names.
  std::optional<MessageId> error;
  std::string error_text;
  // When a /g or /t value names nothing: the names it comes closest to, for
  // standard error after the error line.
  std::vector<const char*> suggested_names;

  // The /o file the report goes to (the last /o names it), and every other
  // argument of the line that is not empty: the /o file is never one of
  // them, for a file the line names may be one the user means to keep.
  std::optional<std::string> output_path;
  std::vector<std::string> other_arguments;
  // The file --files-from read the names from (not standard input), which
  // no /o file may be either.
  std::optional<std::string> names_list;
  // Standard input holds more than a run takes: a configuration file named
  // "-" is unusable, and the others are still run.
  bool standard_input_too_big = false;
  // The configuration files that must exist, open and be configuration
  // files before the run starts, in the order they are tried; the first that
  // is not makes the line's error. When there are any, the first is
  // config_path.
  std::vector<std::string> probes;
};

}  // namespace kalvero
