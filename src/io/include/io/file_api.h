// The program's only door to the platform's file services. Everything that
// touches the configuration file or creates the /o file goes through a
// FileSystem, so tests can replace it and make any single operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "io/output.h"

namespace kalvero {

enum class OpenMode { ReadOnly, ReadWrite };

// Advisory locks: many shared holders or one exclusive holder of a file.
enum class LockKind { Shared, Exclusive };
enum class LockResult { Locked, Busy, Failed };

// What a write, a truncation or a sync of a file gave: done, or the
// system's reason it was not, in the system's words ("No space left on
// device").
struct FileStatus {
  std::string reason;  // empty when done
  explicit operator bool() const { return reason.empty(); }
  // Failed for `reason`, or for a reason the system did not give.
  static FileStatus failed(std::string reason) {
    return {reason.empty() ? std::string("Input/output error") : std::move(reason)};
  }
};

// The reason a file that is only read gives for a write or a truncation: the
// system's for a descriptor not open for writing.
inline constexpr const char* kNotOpenForWriting = "Bad file descriptor";

// An open file in binary mode. Seeks are absolute; a negative position fails.
class File {
 public:
  virtual ~File() = default;
  virtual bool seek(std::int64_t position) = 0;
  // A seek to the size.
  virtual bool seek_end() {
    const std::optional<std::uint64_t> end = size();
    return end && *end <= static_cast<std::uint64_t>(INT64_MAX) && seek(static_cast<std::int64_t>(*end));
  }
  virtual std::optional<std::uint64_t> tell() = 0;
  // The file's size now, bytes written through this file included; nothing
  // when it cannot be told. The position is left where it was.
  virtual std::optional<std::uint64_t> size() = 0;
  // Returns the number of bytes read or written; short counts are failures
  // for the caller to judge.
  virtual std::size_t read(void* buffer, std::size_t size) = 0;
  virtual std::size_t write(const void* data, std::size_t size) = 0;
  // Reads up to `size` bytes at the absolute `offset`, as read does, and
  // leaves the position that read and write use where it was. An offset at
  // or past the end of the file gives 0.
  virtual std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  // Writes all `size` bytes at the absolute `offset` (past the end, the file
  // grows) and hands them to the system, leaving the position that read and
  // write use where it was. Fewer bytes written is a failure, with the
  // system's reason.
  virtual FileStatus write_at(std::uint64_t offset, const void* data, std::size_t size) = 0;
  // Up to `size` bytes at `offset` as they lie in the file's own buffer,
  // without a copy; they stay valid until the next call on the file. Empty
  // at or past the end, on an error, and for a file that keeps no buffer of
  // its own, which is read with read_at instead.
  virtual std::span<const std::uint8_t> view_at(std::uint64_t /*offset*/, std::size_t /*size*/) { return {}; }
  // Pushes written bytes to the device (fsync where the platform has it).
  virtual FileStatus sync() = 0;
  virtual bool close() = 0;
  // Sets the file's size, writing buffered bytes first. In-place writes and
  // this keep the file's inode, owner and permissions.
  virtual FileStatus truncate(std::uint64_t size) = 0;
  // Takes an advisory lock on the whole file, or changes the kind held
  // (which lets go before taking the new kind). Waits up to timeout_ms for
  // other holders; Busy when they kept it that long. Closing lets go.
  virtual LockResult lock(LockKind kind, int timeout_ms) = 0;
  virtual bool unlock() = 0;
};

// A file of bytes the program holds or makes itself, only read: a subclass
// gives its size and read_at, and seek, seek_end, tell and read move a
// position of this file's own over them. Nothing can be written or
// truncated; there is nothing of the system's to sync, close or lock.
class ReadOnlyFile : public File {
 public:
  bool seek(std::int64_t position) override {
    if (position < 0) return false;
    position_ = static_cast<std::uint64_t>(position);
    return true;
  }
  std::optional<std::uint64_t> tell() override { return position_; }
  std::size_t read(void* buffer, std::size_t size) override {
    const std::size_t n = read_at(position_, buffer, size);
    position_ += n;
    return n;
  }
  std::size_t write(const void*, std::size_t) override { return 0; }
  FileStatus write_at(std::uint64_t, const void*, std::size_t) override {
    return FileStatus::failed(kNotOpenForWriting);
  }
  FileStatus sync() override { return {}; }
  bool close() override { return true; }
  FileStatus truncate(std::uint64_t) override { return FileStatus::failed(kNotOpenForWriting); }
  LockResult lock(LockKind, int) override { return LockResult::Locked; }
  bool unlock() override { return true; }

 private:
  std::uint64_t position_ = 0;
};

// The reason a name that is no regular file (a FIFO, a socket, a character
// or block device) is not opened: reading one may wait for ever.
inline constexpr const char* kNotARegularFile = "not a regular file";

// What opening a file gave: the file, or the system's reason it could not be
// opened, in the system's words ("Permission denied", "Is a directory"), or
// kNotARegularFile.
struct OpenResult {
  std::unique_ptr<File> file;
  std::string reason;  // empty when the file is open
};

// The reason an /o file that is a FIFO no process reads is not created.
inline constexpr const char* kNoReader = "no process is reading it";

// What creating the /o file gave: its sink, or the system's reason it could
// not be created.
struct OutputResult {
  std::unique_ptr<OutputSink> sink;
  std::string reason;  // empty when the file is created
};

// What reading standard input gave: its bytes, or that it holds more than
// the limit, or the system's reason it could not be read.
struct StandardInput {
  std::string bytes;
  bool too_big = false;
  std::string reason;  // empty when it was read
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file (after symbolic links); never creates or
  // truncates one. Any other kind of file is told by its name alone, before
  // any open, so that nothing waits: a directory's reason is "Is a
  // directory", that of a FIFO or a device kNotARegularFile.
  virtual OpenResult open_file(const std::string& path, OpenMode mode) = 0;
  // The file alone, for callers that need no reason.
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) { return open_file(path, mode).file; }
  // Creates or truncates a text file for the report output.
  virtual OutputResult create_output(const std::string& path) = 0;
  // True when both names refer to the same existing file.
  virtual bool same_file(const std::string& a, const std::string& b) = 0;
  virtual std::optional<std::string> current_directory() = 0;
  // Creates a file that does not exist yet, for reading and writing; no
  // file when it exists or cannot be made, and the system's reason.
  virtual OpenResult create_file(const std::string& path) = 0;
  // The file alone, for callers that need no reason.
  std::unique_ptr<File> create_new(const std::string& path) { return create_file(path).file; }
  // Whether create_file could make `path` now, asked without making it: no
  // entry of that name, and the folder that would hold it exists and may be
  // written; otherwise the system's reason. A full device is not foreseen.
  virtual FileStatus could_create(const std::string& path) = 0;
  // Removes the directory entry (never a directory).
  virtual bool remove(const std::string& path) = 0;
  // Whether an entry of that name exists; nullopt when that cannot be told.
  virtual std::optional<bool> exists(const std::string& path) = 0;
  // Makes the entries of the directory holding `path` durable: files
  // created in it and removed from it.
  virtual bool sync_directory(const std::string& path) = 0;
  // True for an existing regular file (after symbolic links), the only kind
  // read without a risk of waiting: never a directory, device or FIFO.
  virtual bool is_regular_file(const std::string& path) = 0;
  // Reads standard input to its end, up to `limit` bytes. A file system
  // that has none gives no bytes.
  virtual StandardInput read_standard_input(std::size_t) { return {}; }
};

// The real platform: stdio streams and std::filesystem; on POSIX
// (file_api.cpp) pread for files only read, flock, fsync and unlink. On Windows (file_api_windows.cpp): handles
// opened by wide-character names, LockFileEx and FlushFileBuffers.
class HostFileSystem final : public FileSystem {
 public:
  OpenResult open_file(const std::string& path, OpenMode mode) override;
  OutputResult create_output(const std::string& path) override;
  bool same_file(const std::string& a, const std::string& b) override;
  std::optional<std::string> current_directory() override;
  OpenResult create_file(const std::string& path) override;
  FileStatus could_create(const std::string& path) override;
  bool remove(const std::string& path) override;
  std::optional<bool> exists(const std::string& path) override;
  bool sync_directory(const std::string& path) override;
  bool is_regular_file(const std::string& path) override;
  StandardInput read_standard_input(std::size_t limit) override;
};

}  // namespace kalvero
