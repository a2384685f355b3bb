// A file system held in memory: fast, private, and exact about sizes, for the
// fuzz target, the sweep tests and the command line's tests. Locks are always
// had (one run at a time); `writes` counts the writes and truncations made to
// each file, `opens` the opens and creations asked for each name.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "io/file_api.h"

namespace kalvero::test {

// The configuration file's name in memory: a file name, not an option, on
// every platform (on Windows an argument beginning with / is an option).
#if defined(_WIN32)
inline constexpr const char* kMemoryConfigPath = "M:\\mem\\dorvel.cfg";
inline constexpr const char* kMemoryJournalPath = "M:\\mem\\dorvel.cfg-journal";
#else
inline constexpr const char* kMemoryConfigPath = "/mem/dorvel.cfg";
inline constexpr const char* kMemoryJournalPath = "/mem/dorvel.cfg-journal";
#endif

// A name in the folder of kMemoryConfigPath.
inline std::string memory_path(const std::string& name) {
  const std::string config = kMemoryConfigPath;
  return config.substr(0, config.size() - std::string("dorvel.cfg").size()) + name;
}

class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, std::string> outputs;  // what /o files received
  std::map<std::string, std::size_t> writes;
  std::map<std::string, std::size_t> opens;  // whether or not the name could be opened
  std::set<std::string> read_only;  // opened read-write, these fail
  // Names that exist but cannot be opened (nor created, as an /o file or a
  // journal), with the system's reason.
  std::map<std::string, std::string> refused;
  // Folders no file can be created in, with the system's reason: creating
  // a file there fails, and could_create says why.
  std::map<std::string, std::string> unwritable_folders;
  // What standard input holds, or that it holds more than a run takes.
  std::string standard_input;
  bool standard_input_too_big = false;
  // How many times standard input was read.
  int standard_input_reads = 0;

  OpenResult open_file(const std::string& path, OpenMode mode) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    ++opens[path];
    if (auto r = refused.find(path); r != refused.end()) return {nullptr, r->second};
    auto it = files.find(path);
    if (it == files.end()) return {nullptr, "No such file or directory"};
    if (mode == OpenMode::ReadWrite && read_only.count(path) != 0) return {nullptr, "Permission denied"};
    return {std::make_unique<MemoryFile>(it->second, mode == OpenMode::ReadWrite, writes[path]), ""};
  }
  OpenResult create_file(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    ++opens[path];
    if (auto r = refused.find(path); r != refused.end()) return {nullptr, r->second};
    if (files.count(path) != 0) return {nullptr, "File exists"};
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (auto f = unwritable_folders.find(folder); f != unwritable_folders.end()) return {nullptr, f->second};
    ++writes[path];
    return {std::make_unique<MemoryFile>(files[path], true, writes[path]), ""};
  }
  // A journal or other file could be created where create_file would make
  // it: its name not taken, and its folder not among `unwritable_folders`.
  FileStatus could_create(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    if (auto r = refused.find(path); r != refused.end()) return FileStatus::failed(r->second);
    if (files.count(path) != 0) return FileStatus::failed("File exists");
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (auto f = unwritable_folders.find(folder); f != unwritable_folders.end()) return FileStatus::failed(f->second);
    return {};
  }
  bool remove(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    if (files.erase(path) == 0) return false;
    ++writes[path];
    return true;
  }
  bool sync_directory(const std::string&) override { return true; }
  OutputResult create_output(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    if (auto r = refused.find(path); r != refused.end()) return {nullptr, r->second};
    outputs[path].clear();
    return {std::make_unique<Sink>(outputs[path]), ""};
  }
  // Two names of one file that is there: the same path once "." and ".."
  // are taken out of them.
  bool same_file(const std::string& a, const std::string& b) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    const auto there = [&](const std::string& p) { return files.count(p) != 0 || outputs.count(p) != 0; };
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal() &&
           (there(a) || there(b));
  }
  // The folder of kMemoryConfigPath, as the host would give it.
  std::optional<std::string> current_directory() override {
    const std::string folder = memory_path("");
    return folder.substr(0, folder.size() - 1);
  }
  std::optional<bool> exists(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    return files.count(path) != 0 || outputs.count(path) != 0 || refused.count(path) != 0;
  }
  bool is_regular_file(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    return files.count(path) != 0 || outputs.count(path) != 0;
  }
  StandardInput read_standard_input(std::size_t) override {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    ++standard_input_reads;
    StandardInput input;
    input.too_big = standard_input_too_big;
    if (!input.too_big) input.bytes = standard_input;
    return input;
  }

 private:
  // Several files of one run are opened at once. A copy of the file system
  // has a lock of its own.
  struct Lock {
    Lock() = default;
    Lock(const Lock&) {}
    Lock& operator=(const Lock&) { return *this; }
    std::mutex mutex;
  };
  Lock lock_;
  class MemoryFile final : public File {
   public:
    MemoryFile(std::vector<std::uint8_t>& bytes, bool writable, std::size_t& writes)
        : bytes_(bytes), writable_(writable), writes_(writes) {}
    bool seek(std::int64_t position) override {
      if (position < 0) return false;
      pos_ = static_cast<std::uint64_t>(position);
      return true;
    }
    bool seek_end() override {
      pos_ = bytes_.size();
      return true;
    }
    std::optional<std::uint64_t> tell() override { return pos_; }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    std::size_t read(void* buffer, std::size_t size) override {
      const std::size_t n = read_at(pos_, buffer, size);
      pos_ += n;
      return n;
    }
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
      if (offset >= bytes_.size()) return 0;
      const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
      std::memcpy(buffer, bytes_.data() + offset, n);
      return n;
    }
    std::size_t write(const void* data, std::size_t size) override {
      if (!writable_) return 0;
      ++writes_;
      if (bytes_.size() < pos_ + size) bytes_.resize(pos_ + size, 0);
      std::memcpy(bytes_.data() + pos_, data, size);
      pos_ += size;
      return size;
    }
    FileStatus write_at(std::uint64_t offset, const void* data, std::size_t size) override {
      if (!writable_) return FileStatus::failed(kNotOpenForWriting);
      ++writes_;
      if (bytes_.size() < offset + size) bytes_.resize(offset + size, 0);
      std::memcpy(bytes_.data() + offset, data, size);
      return {};
    }
    FileStatus sync() override { return {}; }
    bool close() override { return true; }
    FileStatus truncate(std::uint64_t size) override {
      if (!writable_) return FileStatus::failed(kNotOpenForWriting);
      ++writes_;
      bytes_.resize(size, 0);
      return {};
    }
    LockResult lock(LockKind, int) override { return LockResult::Locked; }
    bool unlock() override { return true; }

   private:
    std::vector<std::uint8_t>& bytes_;
    bool writable_;
    std::size_t& writes_;
    std::uint64_t pos_ = 0;
  };

  class Sink final : public OutputSink {
   public:
    explicit Sink(std::string& text) : text_(text) {}
    bool write(const char* data, std::size_t size) override {
      text_.append(data, size);
      return true;
    }
    bool flush() override { return true; }
    bool close() override { return true; }

   private:
    std::string& text_;
  };
};

}  // namespace kalvero::test
