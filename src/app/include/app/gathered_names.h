// The configuration files a run works on: those the line names, those of a
// --files-from list, and standard input, read once when a name is "-".
#pragma once

#include <memory>

#include "app/command_line.h"
#include "app/long_options.h"
#include "app/standard_input_files.h"
#include "io/file_api.h"

namespace kalvero {

// The names --files-from adds to the line's, and standard input, read once
// when the list or a configuration file is "-": `input` then serves it. A
// list that cannot be read, standard input taken twice or holding too much,
// make the line's error.
void gather_names(CommandLine& line, const LongOptions& options, FileSystem& files,
                  std::unique_ptr<StandardInputFiles>& input);

// Makes the line's error, for the one file's run that takes `path` as its
// configuration file, when no file can be behind that name: one that holds
// a NUL byte (as a --files-from line may), or standard input when it holds
// too much.
void refuse_unusable_name(CommandLine& line, const std::string& path);

}  // namespace kalvero
