// The host file system on POSIX: stdio streams for files that are written,
// pread through a buffer of its own for files only read; flock, fsync (of
// files and of directories), unlink and ftruncate.
#include "io/file_api.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvero {

namespace {

// An flock on the descriptor, asked without waiting and again every few
// milliseconds until the time is up.
// Whether a file offset can be handed to the system at all.
bool fits_off_t(std::uint64_t offset) {
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

// Whether `size` bytes from `offset` on end at an offset the system takes.
bool fits_off_t(std::uint64_t offset, std::size_t size) {
  return fits_off_t(offset) && size <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - offset;
}

// A failure for the system's error number `error` (EIO when there is none).
FileStatus failure(int error) { return FileStatus::failed(std::generic_category().message(error != 0 ? error : EIO)); }

// The size of the file the descriptor is open on.
std::optional<std::uint64_t> descriptor_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

LockResult lock_descriptor(int fd, LockKind kind, int timeout_ms) {
  const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  // The clock is read only once the lock is found held: most runs get it at
  // the first asking.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (;;) {
    if (flock(fd, operation) == 0) return LockResult::Locked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockResult::Failed;
    const auto now = std::chrono::steady_clock::now();
    if (!deadline) deadline = now + std::chrono::milliseconds(timeout_ms);
    if (now >= *deadline) return LockResult::Busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class HostFile final : public File {
 public:
  explicit HostFile(std::FILE* f) : f_(f) {}
  ~HostFile() override {
    if (f_ != nullptr) std::fclose(f_);
  }

  bool seek(std::int64_t position) override {
    if (f_ == nullptr || position < 0) return false;
    return fseeko(f_, static_cast<off_t>(position), SEEK_SET) == 0;
  }

  bool seek_end() override {
    if (f_ == nullptr) return false;
    return fseeko(f_, 0, SEEK_END) == 0;
  }

  std::optional<std::uint64_t> tell() override {
    if (f_ == nullptr) return std::nullopt;
    const off_t p = ftello(f_);
    if (p < 0) return std::nullopt;
    return static_cast<std::uint64_t>(p);
  }

  // Bytes still in the stream's buffer are written first, so the size counts
  // them; the position stays.
  std::optional<std::uint64_t> size() override {
    if (f_ == nullptr || std::fflush(f_) != 0) return std::nullopt;
    return descriptor_size(fileno(f_));
  }

  std::size_t read(void* buffer, std::size_t size) override {
    return f_ == nullptr ? 0 : std::fread(buffer, 1, size, f_);
  }

  std::size_t write(const void* data, std::size_t size) override {
    return f_ == nullptr ? 0 : std::fwrite(data, 1, size, f_);
  }

  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (f_ == nullptr || !fits_off_t(offset)) return 0;
    const off_t was = ftello(f_);
    if (was < 0 || fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    const std::size_t got = std::fread(buffer, 1, size, f_);
    // A stream that cannot go back to where it was has failed the read.
    return fseeko(f_, was, SEEK_SET) == 0 ? got : 0;
  }

  // Through the stream, pushed out before the position goes back: a failed
  // write is told, with its reason, by the call that made it.
  FileStatus write_at(std::uint64_t offset, const void* data, std::size_t size) override {
    if (f_ == nullptr) return failure(EBADF);
    if (!fits_off_t(offset, size)) return failure(EFBIG);
    errno = 0;
    const off_t was = ftello(f_);
    if (was < 0 || fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) return failure(errno);
    const bool put = std::fwrite(data, 1, size, f_) == size;
    const bool pushed = std::fflush(f_) == 0;
    const int error = errno;
    const bool back = fseeko(f_, was, SEEK_SET) == 0;
    if (!put || !pushed) return failure(error);
    return back ? FileStatus{} : failure(errno);
  }

  FileStatus sync() override {
    if (f_ == nullptr) return failure(EBADF);
    errno = 0;
    if (std::fflush(f_) != 0 || fsync(fileno(f_)) != 0) return failure(errno);
    return {};
  }

  bool close() override {
    if (f_ == nullptr) return false;
    std::FILE* f = f_;
    f_ = nullptr;
    return std::fclose(f) == 0;
  }

  FileStatus truncate(std::uint64_t size) override {
    if (f_ == nullptr) return failure(EBADF);
    if (!fits_off_t(size)) return failure(EFBIG);
    errno = 0;
    if (std::fflush(f_) != 0 || ftruncate(fileno(f_), static_cast<off_t>(size)) != 0) return failure(errno);
    return {};
  }

  LockResult lock(LockKind kind, int timeout_ms) override {
    if (f_ == nullptr) return LockResult::Failed;
    const LockResult got = lock_descriptor(fileno(f_), kind, timeout_ms);
    if (got != LockResult::Locked) return got;
    // Bytes read ahead before the lock was had may be stale: flushing a
    // stream drops its read-ahead.
    if (std::fflush(f_) != 0) return LockResult::Failed;
    return LockResult::Locked;
  }

  bool unlock() override {
    if (f_ == nullptr) return false;
    return flock(fileno(f_), LOCK_UN) == 0;
  }

 private:
  std::FILE* f_;
};


// A block of a large file starts on a page, as a copying tool's buffer does:
// the system's copy into it is a few per cent quicker than into one that
// starts 16 bytes into a page, where the allocator puts a large block. A
// small file's block is small and read once: it stays among the program's
// other allocations.
constexpr std::align_val_t kBlockAlignment{4096};
constexpr std::size_t kAlignedFrom = std::size_t{1} << 16;

std::uint8_t* new_block(std::size_t size) {
  if (size < kAlignedFrom) return new std::uint8_t[size];
  return static_cast<std::uint8_t*>(::operator new[](size, kBlockAlignment));
}

struct BlockDelete {
  std::size_t size = 0;
  void operator()(std::uint8_t* p) const {
    if (size < kAlignedFrom) {
      delete[] p;
    } else {
      ::operator delete[](p, kBlockAlignment);
    }
  }
};

// A file opened for reading only: a descriptor read with pread, through a
// block of its own. Seeking moves a position and costs no system call; read
// is read_at that position. A walk along the file's records takes its bytes
// a block at a time; reads of kDirect bytes or more go straight to the
// caller, and view_at hands out the block itself.
class HostReadFile final : public File {
 public:
  // `size` is the file's size when it was opened: no block is made larger
  // than the file needs.
  HostReadFile(int fd, std::uint64_t size)
      : fd_(fd), block_size_(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, kMinBlock, kBlock))) {}
  ~HostReadFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool seek(std::int64_t position) override {
    if (fd_ < 0 || position < 0) return false;
    position_ = static_cast<std::uint64_t>(position);
    return true;
  }

  std::optional<std::uint64_t> tell() override {
    if (fd_ < 0) return std::nullopt;
    return position_;
  }

  std::optional<std::uint64_t> size() override {
    if (fd_ < 0) return std::nullopt;
    return descriptor_size(fd_);
  }

  std::size_t read(void* buffer, std::size_t size) override {
    const std::size_t got = read_at(position_, buffer, size);
    position_ += got;
    return got;
  }

  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (fd_ < 0 || !fits_off_t(offset)) return 0;
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::uint64_t position = offset;
    std::size_t done = 0;
    while (done < size) {
      if (const std::span<const std::uint8_t> held = held_at(position); !held.empty()) {
        const std::size_t n = std::min(size - done, held.size());
        std::memcpy(to + done, held.data(), n);
        done += n;
        position += n;
        continue;
      }
      const std::size_t want = size - done;
      if (want >= kDirect) {
        const std::size_t got = read_once(position, to + done, want);
        if (got == 0) break;
        done += got;
        position += got;
        continue;
      }
      if (!fill(position)) break;
    }
    return done;
  }

  std::span<const std::uint8_t> view_at(std::uint64_t offset, std::size_t size) override {
    if (fd_ < 0 || !fits_off_t(offset)) return {};
    std::span<const std::uint8_t> held = held_at(offset);
    if (held.empty() && fill(offset)) held = held_at(offset);
    return held.first(std::min(size, held.size()));
  }

  std::size_t write(const void*, std::size_t) override { return 0; }

  FileStatus write_at(std::uint64_t, const void*, std::size_t) override {
    return FileStatus::failed(kNotOpenForWriting);
  }

  FileStatus sync() override {
    if (fd_ < 0) return failure(EBADF);
    return fsync(fd_) == 0 ? FileStatus{} : failure(errno);
  }

  bool close() override {
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  FileStatus truncate(std::uint64_t) override { return FileStatus::failed(kNotOpenForWriting); }

  LockResult lock(LockKind kind, int timeout_ms) override {
    if (fd_ < 0) return LockResult::Failed;
    const LockResult got = lock_descriptor(fd_, kind, timeout_ms);
    // Bytes read before the lock was had may be stale.
    if (got == LockResult::Locked) held_ = 0;
    return got;
  }

  bool unlock() override { return fd_ >= 0 && flock(fd_, LOCK_UN) == 0; }

 private:
  // A block as large as the reads of a tool that copies a file: a walk
  // through the whole file costs as few system calls as such a copy.
  static constexpr std::size_t kBlock = std::size_t{1} << 17;
  static constexpr std::size_t kMinBlock = std::size_t{1} << 12;
  static constexpr std::size_t kDirect = std::size_t{1} << 13;

  // The bytes the block holds from `position` on; empty when it holds none.
  std::span<const std::uint8_t> held_at(std::uint64_t position) const {
    if (position < start_ || position - start_ >= held_) return {};
    const std::size_t at = static_cast<std::size_t>(position - start_);
    return {block_.get() + at, held_ - at};
  }

  // The block filled from `position` on; false when nothing came. The first
  // fill takes one page: a file opened to look at its first bytes, as the
  // command line's files are, costs no more memory than that.
  bool fill(std::uint64_t position) {
    if (!block_) block_ = {new_block(block_size_), BlockDelete{block_size_}};  // filled before it is read
    start_ = position;
    held_ = read_once(position, block_.get(), filled_ ? block_size_ : std::min(block_size_, kMinBlock));
    filled_ = true;
    return held_ != 0;
  }

  // What one read at `position` gives, up to `size` bytes: fewer near the
  // end of the file, 0 at it or on an error.
  std::size_t read_once(std::uint64_t position, std::uint8_t* to, std::size_t size) {
    for (;;) {
      const ssize_t n = ::pread(fd_, to, size, static_cast<off_t>(position));
      if (n < 0 && errno == EINTR) continue;
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }

  int fd_;
  std::size_t block_size_;
  std::uint64_t position_ = 0;
  std::unique_ptr<std::uint8_t[], BlockDelete> block_;
  bool filled_ = false;
  std::uint64_t start_ = 0;  // the file offset of the block's first byte
  std::size_t held_ = 0;     // the bytes of the block read from the file
};

}  // namespace

OpenResult HostFileSystem::open_file(const std::string& path, OpenMode mode) {
  OpenResult result;
  // Only a regular file is opened: a directory opens as a stream on some
  // platforms but holds no file, and opening or reading a FIFO or a device
  // may wait for ever. stat follows links and opens nothing; a name it cannot
  // tell of is left to the open, which says why.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    result.reason = S_ISDIR(st.st_mode) ? std::generic_category().message(EISDIR) : kNotARegularFile;
    return result;
  }
  if (mode == OpenMode::ReadOnly) {
    // Without waiting, should the name have become a FIFO since the stat:
    // the descriptor is checked again, and made to wait as usual once it is
    // known to be a regular file's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      result.reason = std::generic_category().message(errno);
      return result;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      result.reason = kNotARegularFile;
      return result;
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    result.file = std::make_unique<HostReadFile>(fd, static_cast<std::uint64_t>(st.st_size));
    return result;
  }
  // "r+b" opens an existing file for update and never creates it.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) {
    const int error = errno;
    result.reason = error != 0 ? std::generic_category().message(error) : "cannot be opened";
    return result;
  }
  result.file = std::make_unique<HostFile>(f);
  return result;
}

OutputResult HostFileSystem::create_output(const std::string& path) {
  // Without waiting: a FIFO that no process reads refuses the open at once
  // instead of holding it. Once open, writes wait as usual, so that a slow
  // reader is waited for.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO) return {nullptr, kNoReader};
    return {nullptr, std::generic_category().message(error)};
  }
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    const int error = errno;
    ::close(fd);
    return {nullptr, std::generic_category().message(error != 0 ? error : EIO)};
  }
  return {std::make_unique<FileSink>(f, true), ""};
}

bool HostFileSystem::same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

bool HostFileSystem::is_regular_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> HostFileSystem::current_directory() {
  // getcwd itself, without the path library's work: every run asks.
  std::string dir(256, '\0');
  for (;;) {
    if (::getcwd(dir.data(), dir.size()) != nullptr) {
      dir.resize(std::strlen(dir.c_str()));
      return dir;
    }
    if (errno != ERANGE || dir.size() >= (std::size_t{1} << 20)) return std::nullopt;
    dir.resize(dir.size() * 2);
  }
}

OpenResult HostFileSystem::create_file(const std::string& path) {
  OpenResult result;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    result.reason = std::generic_category().message(errno);
    return result;
  }
  std::FILE* f = fdopen(fd, "r+b");
  if (f == nullptr) {
    result.reason = std::generic_category().message(errno);
    ::close(fd);
    return result;
  }
  result.file = std::make_unique<HostFile>(f);
  return result;
}

FileStatus HostFileSystem::could_create(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return FileStatus::failed(std::generic_category().message(EEXIST));
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (::access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) != 0) {
    return FileStatus::failed(std::generic_category().message(errno));
  }
  return {};
}

bool HostFileSystem::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::optional<bool> HostFileSystem::exists(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::nullopt;
}

bool HostFileSystem::sync_directory(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace kalvero
