// Standard input as a configuration file: read once into memory, then opened
// by the name "-" as any file is, read only.
#pragma once

#include <string>

#include "io/file_api.h"

namespace kalvero {

// The most of standard input a run holds.
inline constexpr std::size_t kStandardInputLimit = std::size_t{1} << 30;

// The files of `files`, and "-", which holds `bytes`. Nothing of "-" can be
// changed, and it has no journal beside it.
class StandardInputFiles final : public FileSystem {
 public:
  StandardInputFiles(FileSystem& files, std::string bytes);
  OpenResult open_file(const std::string& path, OpenMode mode) override;
  OutputResult create_output(const std::string& path) override { return files_.create_output(path); }
  bool same_file(const std::string& a, const std::string& b) override;
  std::optional<std::string> current_directory() override { return files_.current_directory(); }
  OpenResult create_file(const std::string& path) override;
  FileStatus could_create(const std::string& path) override;
  bool remove(const std::string& path) override;
  std::optional<bool> exists(const std::string& path) override;
  bool sync_directory(const std::string& path) override { return files_.sync_directory(path); }
  bool is_regular_file(const std::string& path) override;

 private:
  // "-" or the journal a file of that name would have.
  bool ours(const std::string& path) const { return path == name_ || path == journal_; }
  FileSystem& files_;
  std::string bytes_;
  std::string name_;
  std::string journal_;
};

}  // namespace kalvero
