#include "app/line_files.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "store/journal.h"
#include "store/store.h"

namespace kalvero {

namespace {

// True when two names spell the same path, whether or not it exists.
bool same_name(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal();
  const std::filesystem::path pb = std::filesystem::absolute(b, eb).lexically_normal();
  return !ea && !eb && pa == pb;
}

// True when `name` is the same file as the configuration path or as any
// other argument of the line: whatever the parse made of the line, a file
// named on it may be one the user means to keep.
bool names_a_file_of_the_line(const CommandLine& line, const std::string& name, FileSystem& files) {
  if (files.same_file(name, line.config_path)) return true;
  for (const std::string& argument : line.other_arguments) {
    if (files.same_file(name, argument)) return true;
  }
  for (const std::string& config : line.config_paths) {
    if (files.same_file(name, config)) return true;
  }
  return false;
}

// True when `name` is an existing regular file (no other kind is read, so
// nothing waits) whose first 4096 bytes hold a NUL byte, which no text or
// JSON report holds.
bool holds_a_nul_byte(FileSystem& files, const std::string& name) {
  if (!files.is_regular_file(name)) return false;
  std::unique_ptr<File> f = files.open(name, OpenMode::ReadOnly);
  if (!f) return false;
  std::array<char, 4096> head;
  std::size_t n = 0;
  for (std::size_t got = 1; got != 0 && n < head.size(); n += got) got = f->read(head.data() + n, head.size() - n);
  f->close();
  return std::memchr(head.data(), 0, n) != nullptr;
}

std::optional<MessageId> why_not_output(const CommandLine& line, const std::string& name, FileSystem& files) {
  if (line.names_list && (files.same_file(name, *line.names_list) || same_name(name, *line.names_list))) {
    return MessageId::OutputIsTheList;
  }
  if (names_a_file_of_the_line(line, name, files)) return MessageId::OutputIsTheConfiguration;
  if (has_configuration_signature(files, name)) return MessageId::OutputIsAConfiguration;
  // Nor the journal beside a configuration file of the line, there or not:
  // a run would take it for one cut short and remove it.
  const auto beside = [&](const std::string& config) {
    if (config.empty()) return false;
    const std::string journal = journal_path(config);
    return files.same_file(name, journal) || same_name(name, journal);
  };
  if (beside(line.config_path) || beside(line.other_path)) return MessageId::OutputIsTheJournal;
  for (const std::string& config : line.config_paths) {
    if (beside(config)) return MessageId::OutputIsTheJournal;
  }
  // Nor any file that holds binary bytes: a configuration file whose
  // signature is damaged is no less the user's.
  if (holds_a_nul_byte(files, name)) return MessageId::OutputNotText;
  return std::nullopt;
}

}  // namespace

OutputFile create_output_file(const CommandLine& line, FileSystem& files) {
  OutputFile made;
  if (!line.output_path) return made;
  const std::string& name = *line.output_path;
  made.failure = why_not_output(line, name, files);
  if (made.failure) return made;
  OutputResult created = files.create_output(name);
  made.sink = std::move(created.sink);
  if (!made.sink) {
    made.failure = MessageId::OutputNotCreated;
    made.reason = std::move(created.reason);
  }
  return made;
}

void probe_files(CommandLine& line, FileSystem& files) {
  for (const std::string& path : line.probes) {
    Store store(files, path);
    if (store.store_probe()) continue;
    const OpenFailure& why = store.open_failure();
    line.error_text = path;
    switch (why.kind) {
      case OpenFailure::Kind::System:
        line.error = MessageId::UnableToOpen;
        line.error_text += " (" + why.reason + ")";
        break;
      case OpenFailure::Kind::NotConfiguration:
        line.error = MessageId::NotConfiguration;
        break;
      default:
        line.error = MessageId::FileNotFound;
        break;
    }
    return;
  }
}

}  // namespace kalvero
