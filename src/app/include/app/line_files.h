// What the driver does with the files a parsed command line names, before
// the run starts: it creates the /o file, then probes the configuration files.
#pragma once

#include <memory>
#include <optional>

#include "app/command_line.h"
#include "io/file_api.h"
#include "io/output.h"

namespace kalvero {

// The /o file once created, or the message that says why it was not, and
// the system's reason when it could not be created.
struct OutputFile {
  std::unique_ptr<OutputSink> sink;
  std::optional<MessageId> failure;
  std::string reason;
};

// Creates line.output_path, unless creating it, which truncates it, would
// destroy a file: one named elsewhere on the line, a configuration file, the
// journal a write (deletion, undeletion, repair) keeps beside a configuration
// file of the line, or any file that is no text (no report is).
OutputFile create_output_file(const CommandLine& line, FileSystem& files);

// Tries the files of line.probes in order: each must exist, open, and be a
// configuration file. The first that is not sets the line's error.
void probe_files(CommandLine& line, FileSystem& files);

}  // namespace kalvero
