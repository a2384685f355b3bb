#include "io/file_api.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kalvero {

namespace {

class HostFile final : public File {
 public:
  explicit HostFile(std::FILE* f) : f_(f) {}
  ~HostFile() override {
    if (f_ != nullptr) std::fclose(f_);
  }

  bool seek(std::int64_t position) override {
    if (f_ == nullptr || position < 0) return false;
#if defined(_WIN32)
    return _fseeki64(f_, position, SEEK_SET) == 0;
#else
    return fseeko(f_, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
  }

  bool seek_end() override {
    if (f_ == nullptr) return false;
#if defined(_WIN32)
    return _fseeki64(f_, 0, SEEK_END) == 0;
#else
    return fseeko(f_, 0, SEEK_END) == 0;
#endif
  }

  std::optional<std::uint64_t> tell() override {
    if (f_ == nullptr) return std::nullopt;
#if defined(_WIN32)
    const long long p = _ftelli64(f_);
#else
    const off_t p = ftello(f_);
#endif
    if (p < 0) return std::nullopt;
    return static_cast<std::uint64_t>(p);
  }

  std::size_t read(void* buffer, std::size_t size) override {
    return f_ == nullptr ? 0 : std::fread(buffer, 1, size, f_);
  }

  std::size_t write(const void* data, std::size_t size) override {
    return f_ == nullptr ? 0 : std::fwrite(data, 1, size, f_);
  }

  bool flush() override {
    if (f_ == nullptr || std::fflush(f_) != 0) return false;
#if defined(_WIN32)
    return _commit(_fileno(f_)) == 0;
#else
    return fsync(fileno(f_)) == 0;
#endif
  }

  bool close() override {
    if (f_ == nullptr) return false;
    std::FILE* f = f_;
    f_ = nullptr;
    return std::fclose(f) == 0;
  }

 private:
  std::FILE* f_;
};

}  // namespace

OpenResult HostFileSystem::open_file(const std::string& path, OpenMode mode) {
  OpenResult result;
  // A directory opens as a stream on some platforms, but holds no file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    result.reason = std::generic_category().message(EISDIR);
    return result;
  }
  // "r+b" opens an existing file for update and never creates it.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), mode == OpenMode::ReadOnly ? "rb" : "r+b");
  if (f == nullptr) {
    const int error = errno;
    result.reason = error != 0 ? std::generic_category().message(error) : "cannot be opened";
    return result;
  }
  result.file = std::make_unique<HostFile>(f);
  return result;
}

std::unique_ptr<OutputSink> HostFileSystem::create_output(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return nullptr;
  return std::make_unique<FileSink>(f, true);
}

bool HostFileSystem::same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

std::optional<bool> HostFileSystem::exists(const std::string& path) {
  std::error_code ec;
  // Through symbolic links: a link that leads nowhere names no file.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (ec) return std::nullopt;
  return true;
}

bool HostFileSystem::is_regular_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> HostFileSystem::current_directory() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return p.string();
}

}  // namespace kalvero
