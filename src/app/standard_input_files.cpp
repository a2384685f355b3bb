#include "app/standard_input_files.h"

#include <algorithm>
#include <cstring>

#include "app/command_line.h"
#include "store/journal.h"

namespace kalvero {

namespace {

// The bytes of standard input as an open file, read only.
class HeldFile final : public ReadOnlyFile {
 public:
  explicit HeldFile(const std::string& bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> size() override { return bytes_.size(); }
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

 private:
  const std::string& bytes_;
};

constexpr const char* kNoSuchFile = "No such file or directory";
constexpr const char* kReadOnly = "Read-only file system";

}  // namespace

StandardInputFiles::StandardInputFiles(FileSystem& files, std::string bytes)
    : files_(files), bytes_(std::move(bytes)), name_(kStandardInputName), journal_(journal_path(name_)) {}

OpenResult StandardInputFiles::open_file(const std::string& path, OpenMode mode) {
  if (!ours(path)) return files_.open_file(path, mode);
  if (path == journal_) return {nullptr, kNoSuchFile};
  if (mode != OpenMode::ReadOnly) return {nullptr, kReadOnly};
  return {std::make_unique<HeldFile>(bytes_), ""};
}

bool StandardInputFiles::same_file(const std::string& a, const std::string& b) {
  if (ours(a) || ours(b)) return a == b;
  return files_.same_file(a, b);
}

OpenResult StandardInputFiles::create_file(const std::string& path) {
  if (ours(path)) return {nullptr, kReadOnly};
  return files_.create_file(path);
}

FileStatus StandardInputFiles::could_create(const std::string& path) {
  if (ours(path)) return FileStatus::failed(kReadOnly);
  return files_.could_create(path);
}

bool StandardInputFiles::remove(const std::string& path) { return !ours(path) && files_.remove(path); }

std::optional<bool> StandardInputFiles::exists(const std::string& path) {
  if (ours(path)) return path == name_;
  return files_.exists(path);
}

bool StandardInputFiles::is_regular_file(const std::string& path) {
  if (ours(path)) return path == name_;
  return files_.is_regular_file(path);
}

}  // namespace kalvero
