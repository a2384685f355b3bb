// The command line: option flags, the record selection, the configuration
// file name and the /o output file.
#pragma once

#include "app/run_state.h"
#include "io/file_api.h"

namespace kalvero {

// True when the argument is an option: it begins with "-" or "/". On POSIX a
// "/" argument holding a further "/" (such as /home/me/dorvel.cfg) is a path.
bool begins_option(const char* arg);

// Fills the run's flags, selection, config_path and /o file from the
// arguments after the program name, and returns 0 or a negative ERR_ code with
// state.error_text set. The file probe of list mode, of /f and of command
// lines without a mode opens the files through `files`.
int parse_command_line(int argc, const char* const* argv, RunState& state, FileSystem& files);

}  // namespace kalvero
