#include "app/gathered_names.h"

#include <string>
#include <string_view>

namespace kalvero {

namespace {

// Fails the line with `id` about `text`; false, for the caller to return.
bool refuse(CommandLine& line, MessageId id, std::string text) {
  line.error = id;
  line.error_text = std::move(text);
  return false;
}

// The names of a --files-from list: one a line, or each ended by a NUL
// byte; an empty one is none.
void add_listed_names(CommandLine& line, std::string_view list, bool null_separated) {
  const char end = null_separated ? '\0' : '\n';
  while (!list.empty()) {
    const std::size_t at = list.find(end);
    std::string_view name = list.substr(0, at);
    list.remove_prefix(at == std::string_view::npos ? list.size() : at + 1);
    if (!null_separated && !name.empty() && name.back() == '\r') name.remove_suffix(1);
    if (!name.empty()) line.config_paths.emplace_back(name);
  }
}

// The whole of a --files-from file.
bool read_list(CommandLine& line, FileSystem& files, const std::string& path, std::string& list) {
  OpenResult opened = files.open_file(path, OpenMode::ReadOnly);
  if (!opened.file) {
    if (files.exists(path) == false) return refuse(line, MessageId::FileNotFound, path);
    return refuse(line, MessageId::UnableToOpen, path + " (" + opened.reason + ")");
  }
  char chunk[1 << 14];
  for (std::size_t got; (got = opened.file->read(chunk, sizeof chunk)) != 0;) list.append(chunk, got);
  opened.file->close();
  return true;
}

}  // namespace

void gather_names(CommandLine& line, const LongOptions& options, FileSystem& files,
                  std::unique_ptr<StandardInputFiles>& input) {
  if (options.null_separated && !options.files_from) {
    refuse(line, MessageId::IncompatibleArguments, "--null without --files-from");
    return;
  }
  const bool list_on_input = options.files_from == std::string(kStandardInputName);
  std::string list;
  if (options.files_from && !list_on_input) {
    if (!read_list(line, files, *options.files_from, list)) return;
    line.other_arguments.push_back(*options.files_from);
    line.names_list = *options.files_from;
  }
  const std::size_t line_names = line.config_paths.size();
  const auto names_input = [&](std::size_t from) {
    for (std::size_t i = from; i < line.config_paths.size(); ++i) {
      if (line.config_paths[i] == kStandardInputName) return true;
    }
    return false;
  };
  if (!list_on_input) add_listed_names(line, list, options.null_separated);
  const bool file_on_input = line.other_path == kStandardInputName || names_input(0);
  if (!list_on_input && !file_on_input) return;
  StandardInput read = files.read_standard_input(kStandardInputLimit);
  if (read.too_big) {
    // The list, or the other file of every run, is the whole line's; a
    // configuration file is one file among the others.
    if (list_on_input || line.other_path == kStandardInputName) {
      refuse(line, MessageId::StandardInputTooBig, "");
    } else {
      line.standard_input_too_big = true;
    }
    return;
  }
  if (!read.reason.empty()) {
    refuse(line, MessageId::UnableToOpen, std::string(kStandardInputName) + " (" + read.reason + ")");
    return;
  }
  if (list_on_input) {
    add_listed_names(line, read.bytes, options.null_separated);
    if (file_on_input || names_input(line_names)) {
      refuse(line, MessageId::IncompatibleArguments, "--files-from=- and -");
    }
    return;
  }
  input = std::make_unique<StandardInputFiles>(files, std::move(read.bytes));
}

void refuse_unusable_name(CommandLine& line, const std::string& path) {
  if (line.error) return;
  // No file has such a name: the system would read it only up to the NUL.
  if (path.find('\0') != std::string::npos) refuse(line, MessageId::FileNotFound, path);
  if (line.standard_input_too_big && path == kStandardInputName) refuse(line, MessageId::StandardInputTooBig, "");
}

}  // namespace kalvero
