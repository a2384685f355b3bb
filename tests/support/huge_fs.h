// A FileSystem whose files seem to run past 4 GiB: the real bytes of a
// small file, then the byte 0x11 up to 2^32 + 64. It lets tests tell
// whether the program reads at positions of 2^31 and more, which a real
// small file would answer with nothing either way. Read-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/file_api.h"
#include "support/fixture.h"

namespace kalvero::test {

// Wraps the host file system so that an opened file is held in memory and appears padded with a
// fill byte up to a fixed size. open_file asks the host first, so a file it can't open keeps the
// host's own error, and then hands out a HugeFile over the bytes read. Questions about paths and
// output files go to the host, while creating, removing and directory syncing fail. Every HugeFile
// owns its bytes and position, so open handles don't disturb one another.
inline constexpr std::uint64_t kHugeFileSize = (std::uint64_t{1} << 32) + 64;
inline constexpr std::uint8_t kHugeFill = 0x11;

class HugeFileSystem final : public FileSystem {
 public:
  OpenResult open_file(const std::string& path, OpenMode mode) override {
    if (mode != OpenMode::ReadOnly) return {nullptr, "Read-only file system"};
    OpenResult host = host_.open_file(path, mode);
    if (!host.file) return host;
    return {std::make_unique<HugeFile>(read_file(path)), ""};
  }
  OutputResult create_output(const std::string& path) override { return host_.create_output(path); }
  bool same_file(const std::string& a, const std::string& b) override { return host_.same_file(a, b); }
  std::optional<std::string> current_directory() override { return host_.current_directory(); }
  OpenResult create_file(const std::string&) override { return {nullptr, "Read-only file system"}; }
  FileStatus could_create(const std::string&) override { return FileStatus::failed("Read-only file system"); }
  bool remove(const std::string&) override { return false; }
  std::optional<bool> exists(const std::string& path) override { return host_.exists(path); }
  bool sync_directory(const std::string&) override { return false; }
  bool is_regular_file(const std::string& path) override { return host_.is_regular_file(path); }

 private:
  class HugeFile final : public ReadOnlyFile {
   public:
    explicit HugeFile(std::vector<std::uint8_t> head) : head_(std::move(head)) {}
    std::optional<std::uint64_t> size() override { return kHugeFileSize; }
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
      auto* out = static_cast<std::uint8_t*>(buffer);
      std::size_t n = 0;
      for (std::uint64_t at = offset; n < size && at < kHugeFileSize; ++n, ++at) {
        out[n] = at < head_.size() ? head_[at] : kHugeFill;
      }
      return n;
    }

   private:
    std::vector<std::uint8_t> head_;
  };

  HostFileSystem host_;
};

}  // namespace kalvero::test
