// The check (/c): every problem of the file, read as it is.
#include "app/mode_support.h"
#include "report/check.h"

namespace kalvero {

RunOutcome run_check(ModeRun& run) {
  const std::string& path = run.line.config_path;
  run.printer.file(path);
  // Read as it is: a file the store would reject is what needs checking. A
  // file that cannot be read at all is no file with problems: missing,
  // unreadable or no regular file, status 2.
  ReadFile read = read_file(run, run.store, path, Reading::AsIs, {EXIT_FAILED, EXIT_COMMAND_LINE});
  if (read.refused) return *read.refused;
  if (!read.size) {
    return failed_to_open(path, OpenFailure{OpenFailure::Kind::System, "its size cannot be read"}, EXIT_COMMAND_LINE);
  }
  run.printer.file_size(*read.size);
  const std::uint64_t problems = check_file(run.printer, *read.file, *read.size) + (read.left_over ? 1 : 0);
  read.file->close();
  return counted(problems, MessageId::NoProblems, MessageId::Problems);
}

}  // namespace kalvero
