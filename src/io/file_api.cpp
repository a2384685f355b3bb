#include "io/file_api.h"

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

std::unique_ptr<File> HostFileSystem::open(const std::string& path, OpenMode mode) {
  // A directory opens as a stream on some platforms, but holds no file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  // "r+b" opens an existing file for update and never creates it.
  std::FILE* f = std::fopen(path.c_str(), mode == OpenMode::ReadOnly ? "rb" : "r+b");
  if (f == nullptr) return nullptr;
  return std::make_unique<HostFile>(f);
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

std::optional<std::string> HostFileSystem::current_directory() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return p.string();
}

}  // namespace kalvero
