// The command line: a table of options, read by one walk over the arguments.
// The parse reads no file: the driver creates the /o file and probes the
// configuration files afterwards (app/line_files.h).
#pragma once

#include <span>
#include <string>

#include "app/command_line.h"
#include "app/modes.h"

namespace kalvero {

// True when the argument is an option: it begins with "-" or "/". On POSIX a
// "/" argument holding a further "/" (such as /home/me/dorvel.cfg) is a path.
bool begins_option(const char* arg);

// One option, written /x or -x in either case: a mode's (app/modes.h) or
// another.
struct OptionRow {
  char letter;
  // Another letter it may be followed by (/ov), or 0.
  char second;
  // The name of its value in the line that says the value is missing; nullptr
  // for an option that takes none.
  const char* value;
  std::uint32_t flag;  // set once the option and its value are read
  RunMode mode;        // the mode it selects, or None
  Clash clash;
  // Read on the whole line, past an error of the other options, up to its own
  // first error: the report goes where the line asks even when the line is
  // wrong.
  bool whole_line;
  // What the option does with its value (see TakeValue). May be nullptr:
  // the flag is all.
  TakeValue take;
};
std::span<const OptionRow> option_table();

// What the arguments after the program name ask for, starting from
// `config_path` as the configuration file.
CommandLine parse_command_line(int argc, const char* const* argv, std::string config_path);

// The mode the line selects: Error when it has an error, Help when it asks
// for help, None when it names no mode.
RunMode run_mode(const CommandLine& line);

}  // namespace kalvero
