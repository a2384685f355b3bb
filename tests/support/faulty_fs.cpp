/*
 * Wraps the host's file system so that a test can fail chosen operations, or stop the run and see
 * what a power loss leaves. Counted operations, on the file system and on the FaultyFile objects
 * it hands out, first ask next(), whose verdict decides whether the host does all, half or none of
 * the work. While a stop is chosen, changes that reach the host are also noted per path, as synced
 * contents plus pending changes. The real files change during the run, and settle() rewrites them
 * from the notes. So choose the stop before opening files, and settle after closing them.
 */
#include "support/faulty_fs.h"

#include <filesystem>
#include <fstream>

#include "support/fixture.h"

namespace kalvero::test {

// ReadAt shares the name of Read; describe() tells them apart by the position it adds.
const char* file_op_name(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Seek: return "seek";
    case FileOp::SeekEnd: return "seek_end";
    case FileOp::Tell: return "tell";
    case FileOp::Size: return "size";
    case FileOp::Read: return "read";
    case FileOp::ReadAt: return "read";
    case FileOp::Write: return "write";
    case FileOp::Sync: return "sync";
    case FileOp::Close: return "close";
    case FileOp::Truncate: return "truncate";
    case FileOp::Lock: return "lock";
    case FileOp::Unlock: return "unlock";
    case FileOp::Create: return "create";
    case FileOp::Remove: return "remove";
    case FileOp::Exists: return "exists";
    case FileOp::SyncDir: return "sync_dir";
  }
  return "?";
}

const char* loss_name(Loss loss) {
  switch (loss) {
    case Loss::Kept: return "kept";
    case Loss::Dropped: return "dropped";
    case Loss::Torn: return "torn";
    case Loss::Reordered: return "reordered";
  }
  return "?";
}

std::string FileEvent::describe() const {
  std::string s = file_op_name(op);
  switch (op) {
    case FileOp::Open: s += mode == OpenMode::ReadOnly ? " read-only" : " read-write"; break;
    case FileOp::Seek:
    case FileOp::Truncate: s += " " + std::to_string(position); break;
    case FileOp::Read: s += " " + std::to_string(size); break;
    case FileOp::Write:
      s += " " + std::to_string(size);
      // The default position of -1 marks a sequential write, so 512 bytes give "write 512", while
      // write_at at offset 1024 gives "write 512 at 1024".
      if (position >= 0) s += " at " + std::to_string(position);
      break;
    case FileOp::ReadAt: s += " " + std::to_string(size) + " at " + std::to_string(position); break;
    case FileOp::Lock: s += lock == LockKind::Shared ? " shared" : " exclusive"; break;
    default: break;
  }
  // Only the file system's own operations carry a path. Events from an open file have none, so the
  // text does not say which of two open files was read or written.
  if (!path.empty()) s += " " + path;
  if (failed) s += " (failed)";
  return s;
}

namespace {

std::string last_part(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// An open file that asks fs_ for a verdict before touching the host's file, and reports to fs_
// what then changed. It holds a plain reference, so the file system must outlive every file it
// opened.
class FaultyFile final : public File {
 public:
  using Verdict = FaultyFileSystem::Verdict;
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> inner, std::string path)
      : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}

  bool seek(std::int64_t position) override {
    if (fs_.next({.op = FileOp::Seek, .position = position}) != Verdict::Go) return false;
    return inner_->seek(position);
  }
  bool seek_end() override {
    if (fs_.next({.op = FileOp::SeekEnd}) != Verdict::Go) return false;
    return inner_->seek_end();
  }
  std::optional<std::uint64_t> tell() override {
    if (fs_.next({.op = FileOp::Tell}) != Verdict::Go) return std::nullopt;
    return inner_->tell();
  }
  std::optional<std::uint64_t> size() override {
    if (fs_.next({.op = FileOp::Size}) != Verdict::Go) return std::nullopt;
    return inner_->size();
  }
  std::size_t read(void* buffer, std::size_t size) override {
    switch (fs_.next({.op = FileOp::Read, .size = size})) {
      case Verdict::Go: return inner_->read(buffer, size);
      // Half is rounded down: a failing read of 5 bytes asks the host for 2, and one of 1 byte
      // asks for 0.
      case Verdict::Fail: return inner_->read(buffer, size / 2);
      case Verdict::Dead: return 0;
    }
    return 0;
  }
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    const auto position = static_cast<std::int64_t>(offset);
    switch (fs_.next({.op = FileOp::ReadAt, .position = position, .size = size})) {
      case Verdict::Go: return inner_->read_at(offset, buffer, size);
      case Verdict::Fail: return inner_->read_at(offset, buffer, size / 2);
      case Verdict::Dead: return 0;
    }
    return 0;
  }
  std::size_t write(const void* data, std::size_t size) override {
    const Verdict v = fs_.next({.op = FileOp::Write, .size = size});
    if (v == Verdict::Dead) return 0;
    const std::size_t n = v == Verdict::Fail ? size / 2 : size;
    // The position must be taken before the write moves it, since the crash model replays writes
    // by offset. This asks the host's file directly, so it does not count as an operation.
    const std::optional<std::uint64_t> at = inner_->tell();
    const std::size_t written = inner_->write(data, n);
    // Notes the count the host really wrote, which can be less than n.
    if (at) fs_.note_write(path_, *at, data, written);
    return written;
  }
  FileStatus write_at(std::uint64_t offset, const void* data, std::size_t size) override {
    const Verdict v = fs_.next({.op = FileOp::Write, .position = static_cast<std::int64_t>(offset), .size = size});
    if (v == Verdict::Dead) return FileStatus::failed(kFaultReason);
    const std::size_t n = v == Verdict::Fail ? size / 2 : size;
    FileStatus written = inner_->write_at(offset, data, n);
    if (written) fs_.note_write(path_, offset, data, n);
    // The half that was written stays on disk and stays noted; only the report turns into a
    // failure. A failure of the host's own keeps its own reason.
    if (v == Verdict::Fail && written) written = FileStatus::failed(kFaultReason);
    return written;
  }
  FileStatus sync() override {
    if (fs_.next({.op = FileOp::Sync}) != Verdict::Go) return FileStatus::failed(kFaultReason);
    FileStatus synced = inner_->sync();
    // Noted only after the host's sync succeeded, because this turns the pending changes into
    // durable contents.
    if (synced) fs_.note_synced(path_);
    return synced;
  }
  bool close() override {
    const Verdict v = fs_.next({.op = FileOp::Close});
    if (v == Verdict::Dead) return false;  // nothing is closed; the process is gone
    const bool closed = inner_->close();
    return closed && v == Verdict::Go;
  }
  FileStatus truncate(std::uint64_t size) override {
    if (fs_.next({.op = FileOp::Truncate, .position = static_cast<std::int64_t>(size)}) != Verdict::Go) {
      return FileStatus::failed(kFaultReason);
    }
    FileStatus truncated = inner_->truncate(size);
    if (truncated) fs_.note_truncate(path_, size);
    return truncated;
  }
  LockResult lock(LockKind kind, int timeout_ms) override {
    if (fs_.next({.op = FileOp::Lock, .lock = kind}) != Verdict::Go) return LockResult::Failed;
    return inner_->lock(kind, fs_.lock_wait(timeout_ms));
  }
  bool unlock() override {
    if (fs_.next({.op = FileOp::Unlock}) != Verdict::Go) return false;
    return inner_->unlock();
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<File> inner_;
  std::string path_;
};

}  // namespace

// The setters are independent and can be combined; next() fails an operation as soon as one of
// them matches it.
void FaultyFileSystem::fail_nth(std::size_t n) { fail_at_ = n; }
void FaultyFileSystem::fail_nth_of(FileOp op, std::size_t n) { fail_kind_at_ = {op, n}; }
void FaultyFileSystem::fail_open(OpenMode mode) { fail_open_mode_ = mode; }
void FaultyFileSystem::stop_after(std::size_t n, Loss loss) {
  stop_at_ = n;
  loss_ = loss;
}

std::size_t FaultyFileSystem::count(FileOp op) const { return kind_counts_[static_cast<std::size_t>(op)]; }

// Numbering starts again at 1, so after fail_nth(7) the seventh operation from here fails. A stop
// that has already come, fault_hit_ and the crash model's notes are kept.
void FaultyFileSystem::reset_counts() {
  events_.clear();
  kind_counts_.assign(kind_counts_.size(), 0);
}

// Numbers the operation both within its kind and over the whole run, then decides its fate. Each
// call adds one event whatever the verdict, so total() equals the number of the latest operation.
// The kind serves as an index into kind_counts_, so kFileOpCount must cover every FileOp.
FaultyFileSystem::Verdict FaultyFileSystem::next(FileEvent event) {
  const std::size_t kind_n = ++kind_counts_[static_cast<std::size_t>(event.op)];
  const std::size_t n = events_.size() + 1;
  // Runs before the faults are looked at, so a fault chosen inside the action can still hit this
  // operation.
  if (before_at_ && *before_at_ == n && before_) before_();
  if (dead_) {
    event.failed = true;
    events_.push_back(event);
    return Verdict::Dead;
  }
  // Tested before the chosen failures: if the same operation is picked for both, it succeeds and
  // the run stops after it.
  if (stop_at_ && *stop_at_ == n) {
    // This operation still happens; nothing after it does.
    dead_ = true;
    fault_hit_ = true;
    events_.push_back(event);
    return Verdict::Go;
  }
  // Turns a count within one kind into a number over the whole run. With the 2nd write chosen and
  // the operations open, write, seek, write, fail_from_ becomes 4, so that write and everything
  // after it fail.
  if (fail_kind_from_ && fail_kind_from_->first == event.op && fail_kind_from_->second == kind_n) fail_from_ = n;
  bool fail = (fail_at_ && *fail_at_ == n) ||
              (fail_kind_at_ && fail_kind_at_->first == event.op && fail_kind_at_->second == kind_n) ||
              (fail_from_ && n >= *fail_from_);
  if (event.op == FileOp::Open && fail_open_mode_ && *fail_open_mode_ == event.mode) fail = true;
  if (fail) fault_hit_ = true;
  event.failed = fail;
  events_.push_back(event);
  return fail ? Verdict::Fail : Verdict::Go;
}

// --- The crash model ------------------------------------------------------

void FaultyFileSystem::note_seen(const std::string& path) {
  if (!stop_at_ || tracked_.count(path) != 0) return;
  Tracked t;
  std::error_code ec;
  t.durable_exists = t.exists_now = std::filesystem::exists(path, ec);
  if (t.durable_exists) t.durable = read_file(path);
  tracked_[path] = std::move(t);
}

void FaultyFileSystem::note_write(const std::string& path, std::uint64_t at, const void* data, std::size_t size) {
  if (!stop_at_) return;
  note_seen(path);
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Orders start at 1 and run over all files, so settle() can find the latest write and use 0 for
  // none.
  tracked_[path].pending.push_back({false, at, std::vector<std::uint8_t>(p, p + size), ++writes_noted_});
  last_written_ = path;
}

void FaultyFileSystem::note_truncate(const std::string& path, std::uint64_t size) {
  if (!stop_at_) return;
  note_seen(path);
  tracked_[path].pending.push_back({true, size, {}, ++writes_noted_});
  last_written_ = path;
}

void FaultyFileSystem::note_synced(const std::string& path) {
  if (!stop_at_) return;
  note_seen(path);
  Tracked& t = tracked_[path];
  // Reads the contents back from disk instead of replaying the pending changes, which are then
  // dropped so that settle() does not apply them twice.
  t.durable = read_file(path);
  t.pending.clear();
}

// Rebuilds each tracked file from its durable bytes and the pending changes the loss lets through.
// If the stop was never reached, the disk stays as the run left it.
void FaultyFileSystem::settle() {
  if (!dead_) return;
  // The last write not yet flushed, over all files: the one a torn loss cuts.
  std::size_t last = 0;
  for (const auto& [path, t] : tracked_) {
    for (const Pending& p : t.pending) {
      // Truncations are passed over, since they have no bytes to cut in half.
      if (!p.truncate && p.order > last) last = p.order;
    }
  }
  for (auto& [path, t] : tracked_) {
    // A file removed without a directory sync afterwards comes back under Dropped and Reordered,
    // with its durable bytes; under Kept and Torn it stays gone.
    const bool exists = loss_ == Loss::Dropped || loss_ == Loss::Reordered ? t.durable_exists : t.exists_now;
    std::error_code ec;
    if (!exists) {
      std::filesystem::remove(path, ec);
      continue;
    }
    std::vector<std::uint8_t> bytes = t.durable;
    // Under Dropped no pending change is applied. Under Reordered only the file changed last, by a
    // write or a truncation, gets its own.
    if (loss_ == Loss::Kept || loss_ == Loss::Torn || (loss_ == Loss::Reordered && path == last_written_)) {
      for (const Pending& p : t.pending) {
        if (p.truncate) {
          bytes.resize(p.at, 0);
          continue;
        }
        const std::size_t n = loss_ == Loss::Torn && p.order == last ? p.bytes.size() / 2 : p.bytes.size();
        // A write past the end fills the gap with zeros: 4 bytes at 20 in a file of 10 make it 24
        // long, with bytes 10 to 19 zero.
        if (bytes.size() < p.at + n) bytes.resize(p.at + n, 0);
        std::copy(p.bytes.begin(), p.bytes.begin() + static_cast<std::ptrdiff_t>(n),
                  bytes.begin() + static_cast<std::ptrdiff_t>(p.at));
      }
    }
    // In place, so the file keeps its inode as the real one would.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// --- The file system ------------------------------------------------------

OpenResult FaultyFileSystem::open_file(const std::string& path, OpenMode mode) {
  if (next({.op = FileOp::Open, .mode = mode, .path = last_part(path)}) != Verdict::Go) {
    return {nullptr, kFaultReason};
  }
  OpenResult inner = host_.open_file(path, mode);
  // A failure of the host's own passes through unchanged, and its event is not marked as failed.
  if (!inner.file) return inner;
  note_seen(path);
  return {std::make_unique<FaultyFile>(*this, std::move(inner.file), path), ""};
}

OpenResult FaultyFileSystem::create_file(const std::string& path) {
  if (next({.op = FileOp::Create, .path = last_part(path)}) != Verdict::Go) return {nullptr, kFaultReason};
  // The refusal comes after next(), so a refused create still takes a number. Folders are matched
  // as spelled: "a/x" and "./a/x" count as different folders.
  const auto folder = refused_folders_.find(std::filesystem::path(path).parent_path().string());
  if (folder != refused_folders_.end()) return {nullptr, folder->second};
  note_seen(path);
  OpenResult inner = host_.create_file(path);
  if (!inner.file) return inner;
  if (stop_at_) {
    // The new file starts with no durable bytes, but durable_exists keeps its earlier value until
    // the directory is synced. A newly created file therefore disappears under Dropped.
    Tracked& t = tracked_[path];
    t.exists_now = true;
    t.durable.clear();
    t.pending.clear();
  }
  return {std::make_unique<FaultyFile>(*this, std::move(inner.file), path), ""};
}

bool FaultyFileSystem::remove(const std::string& path) {
  if (next({.op = FileOp::Remove, .path = last_part(path)}) != Verdict::Go) return false;
  // Must come before the removal, while the contents can still be read.
  note_seen(path);
  const bool removed = host_.remove(path);
  if (removed && stop_at_) tracked_[path].exists_now = false;
  return removed;
}

std::optional<bool> FaultyFileSystem::exists(const std::string& path) {
  if (next({.op = FileOp::Exists, .path = last_part(path)}) != Verdict::Go) return std::nullopt;
  return host_.exists(path);
}

bool FaultyFileSystem::sync_directory(const std::string& path) {
  if (next({.op = FileOp::SyncDir, .path = last_part(path)}) != Verdict::Go) return false;
  const bool ok = host_.sync_directory(path);
  if (ok && stop_at_) {
    // The path names an entry in the directory, not the directory itself: "/a/b" settles the
    // tracked files directly in "/a", and those in "/a/c" are left alone.
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    for (auto& [p, t] : tracked_) {
      if (std::filesystem::path(p).parent_path() == dir) t.durable_exists = t.exists_now;
    }
  }
  return ok;
}

// Goes straight to the host without next(), so it takes no number, cannot be made to fail and
// still works after a stop.
OutputResult FaultyFileSystem::create_output(const std::string& path) {
  return host_.create_output(path);
}

bool FaultyFileSystem::same_file(const std::string& a, const std::string& b) { return host_.same_file(a, b); }

std::optional<std::string> FaultyFileSystem::current_directory() { return host_.current_directory(); }

bool FaultyFileSystem::is_regular_file(const std::string& path) { return host_.is_regular_file(path); }

FileStatus FaultyFileSystem::could_create(const std::string& path) {
  const auto folder = refused_folders_.find(std::filesystem::path(path).parent_path().string());
  if (folder != refused_folders_.end()) return FileStatus::failed(folder->second);
  return host_.could_create(path);
}

void FaultyFileSystem::refuse_folder_of(const std::string& path, std::string reason) {
  refused_folders_[std::filesystem::path(path).parent_path().string()] = std::move(reason);
}

}  // namespace kalvero::test
