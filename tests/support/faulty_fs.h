// A FileSystem over the host's that counts every operation on the files it
// opens and can make one chosen operation fail, or stop the run dead.
//
//   FaultyFileSystem fs;
//   fs.fail_nth(7);                     // the 7th operation of the run fails
//   fs.fail_nth_of(FileOp::Write, 2);   // or: the 2nd write fails
//   fs.fail_open(OpenMode::ReadWrite);  // or: every read-write open fails
//   fs.fail_from_nth_of(FileOp::Write, 2);  // or: the 2nd write and all after it
//   fs.stop_after(12, Loss::Torn);      // or: a crash right after the 12th
//   fs.before_nth(5, [] { ... });       // and: something done just before the 5th
//   ... run ...
//   fs.settle();                        // what the crash leaves on disk
//
// Operations are numbered from 1 in the order they happen, over all files
// opened through this file system; opens count too, and so do the file
// system's own operations (create, remove, exists, directory sync). A
// failing read or write is short: it moves half the bytes asked for (rounded
// down) and reports that count, as a device that gives up midway would (a
// positional read, read_at, is an operation of its own, "read N at P"; a
// positional write, write_at, is a write, "write N at P", and reports its
// failure with the reason kFaultReason). A failing seek, tell, size, sync,
// truncate, lock or directory sync does nothing and reports failure (a sync
// or truncate with kFaultReason); a failing close still closes the file
// underneath and reports failure; a failing open or create opens nothing.
//
// After a stop every further operation fails and does nothing, as if the
// process had died; settle() then puts on disk what a machine that lost its
// power at that moment would show. Each file holds what it held at its last
// sync (or when first seen), plus the writes and truncations made since:
// all of them (Loss::Kept), none (Loss::Dropped), all with the last write
// cut to the first half of its bytes (Loss::Torn), or those of the file
// written last only (Loss::Reordered: the device wrote out of order). Files
// created or removed since the last sync of their directory are, with
// Loss::Dropped and Loss::Reordered, as they were at that sync.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/file_api.h"

namespace kalvero::test {

enum class FileOp {
  Open, Seek, SeekEnd, Tell, Size, Read, ReadAt, Write, Sync, Close, Truncate, Lock, Unlock, Create, Remove, Exists,
  SyncDir
};
inline constexpr std::size_t kFileOpCount = 17;

// The system's reason a failing open, create, write, truncate or sync gives.
inline constexpr const char* kFaultReason = "Input/output error";

const char* file_op_name(FileOp op);

enum class Loss { Kept, Dropped, Torn, Reordered };
const char* loss_name(Loss loss);

// One operation as it happened.
struct FileEvent {
  FileOp op;
  std::int64_t position = -1;  // Seek, ReadAt, Write at: the position asked for; Truncate: the size
  std::size_t size = 0;        // Read, ReadAt, Write: the bytes asked for
  OpenMode mode = OpenMode::ReadOnly;  // Open
  LockKind lock = LockKind::Shared;    // Lock
  std::string path = {};       // Open, Create, Remove, Exists, SyncDir: the name's last part
  bool failed = false;         // made to fail by this file system
  std::string describe() const;
};

class FaultyFileSystem final : public FileSystem {
 public:
  FaultyFileSystem() = default;

  // The n-th operation of any kind fails (1-based).
  void fail_nth(std::size_t n);
  // The n-th operation of the given kind fails (1-based).
  void fail_nth_of(FileOp op, std::size_t n);
  // Every open in this mode fails.
  void fail_open(OpenMode mode);
  // The n-th operation and every one after it fail (a device gone bad).
  void fail_from(std::size_t n) { fail_from_ = n; }
  // The n-th operation of the given kind and every operation after it fail.
  void fail_from_nth_of(FileOp op, std::size_t n) { fail_kind_from_ = {op, n}; }
  // The run stops dead after its n-th operation, losing what `loss` says.
  void stop_after(std::size_t n, Loss loss);
  // Does `act` just before the n-th operation (a signal that comes then).
  void before_nth(std::size_t n, std::function<void()> act) {
    before_at_ = n;
    before_ = std::move(act);
  }
  // Lock waits are this many milliseconds instead of what the run asks.
  void set_lock_wait(int ms) { lock_wait_ = ms; }
  // After a stop: writes to disk what the crash left. Call it once the run
  // has returned and closed its files.
  void settle();

  // True once the chosen operation has been reached and made to fail, or the
  // stop has come.
  bool fault_hit() const { return fault_hit_; }
  const std::vector<FileEvent>& events() const { return events_; }
  std::size_t count(FileOp op) const;
  std::size_t total() const { return events_.size(); }
  // Forgets the events counted so far (a chosen fault stays chosen, counted
  // from here on).
  void reset_counts();

  OpenResult open_file(const std::string& path, OpenMode mode) override;
  OutputResult create_output(const std::string& path) override;
  bool same_file(const std::string& a, const std::string& b) override;
  std::optional<std::string> current_directory() override;
  OpenResult create_file(const std::string& path) override;
  bool remove(const std::string& path) override;
  std::optional<bool> exists(const std::string& path) override;
  bool sync_directory(const std::string& path) override;
  // Asked of the host, and not counted: it opens nothing.
  bool is_regular_file(const std::string& path) override;
  // Asked of the host, and not counted, unless a folder is refused: then
  // creating a file in it fails (as a counted create), and this says why.
  FileStatus could_create(const std::string& path) override;
  // Every file created in the folder that holds `path` fails with `reason`,
  // as a folder the user may not write.
  void refuse_folder_of(const std::string& path, std::string reason);

  // What the next operation may do: go ahead, fail as chosen, or nothing
  // at all (the run has stopped).
  enum class Verdict { Go, Fail, Dead };
  // Used by the files it opens: records the event and gives its verdict.
  Verdict next(FileEvent event);
  int lock_wait(int asked) const { return lock_wait_ ? *lock_wait_ : asked; }

  // The crash model, fed by the files while a stop is chosen.
  void note_seen(const std::string& path);
  void note_write(const std::string& path, std::uint64_t at, const void* data, std::size_t size);
  void note_truncate(const std::string& path, std::uint64_t size);
  void note_synced(const std::string& path);

 private:
  struct Pending {
    bool truncate;
    std::uint64_t at;  // or the size
    std::vector<std::uint8_t> bytes;
    std::size_t order;
  };
  struct Tracked {
    std::vector<std::uint8_t> durable;
    bool durable_exists = true;
    bool exists_now = true;
    std::vector<Pending> pending;
  };

  HostFileSystem host_;
  std::vector<FileEvent> events_;
  std::optional<std::size_t> fail_at_;
  std::optional<std::pair<FileOp, std::size_t>> fail_kind_at_;
  std::vector<std::size_t> kind_counts_ = std::vector<std::size_t>(kFileOpCount, 0);
  std::optional<OpenMode> fail_open_mode_;
  std::optional<std::size_t> fail_from_;
  std::optional<std::pair<FileOp, std::size_t>> fail_kind_from_;
  std::optional<std::size_t> stop_at_;
  Loss loss_ = Loss::Kept;
  std::optional<int> lock_wait_;
  std::optional<std::size_t> before_at_;
  std::function<void()> before_;
  bool fault_hit_ = false;
  bool dead_ = false;
  std::map<std::string, Tracked> tracked_;
  std::size_t writes_noted_ = 0;
  std::string last_written_;
  std::map<std::string, std::string> refused_folders_;  // by folder: the reason
};

}  // namespace kalvero::test
