// The host file system on Windows: wide-character names, handles rather
// than stdio streams, FlushFileBuffers for durability and LockFileEx for the
// lock between runs.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

#include "io/file_api.h"
#include "io/wide_names.h"

namespace kalvero {

namespace {

// The reason for a directory, in the words POSIX systems give.
constexpr const char* kIsADirectory = "Is a directory";

// Locks on Windows are mandatory: a locked byte cannot be read or written
// through any other handle. The runs therefore lock one byte far past the
// end of any configuration file (offsets in the file are 32 bits), so the
// mail client's reads and writes of the data are never held up.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 40;

// Every handle lets other handles read, write and remove the file: the mail
// client keeps working beside a run, and a journal can be removed while
// another run still has it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system's words for an error, without the line break and full stop
// Windows ends them with; `otherwise` when it has none.
std::string system_words(DWORD error, const char* otherwise) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = n != 0 && text != nullptr ? narrow(std::wstring(text, n)) : otherwise;
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

// A write, truncation or sync that failed for `error`.
FileStatus failure(DWORD error) { return FileStatus::failed(system_words(error, "")); }

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

OVERLAPPED lock_range() { return at_offset(kLockOffset); }

class HostFile final : public File {
 public:
  explicit HostFile(HANDLE h) : h_(h) {}
  ~HostFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  bool seek(std::int64_t position) override {
    if (h_ == INVALID_HANDLE_VALUE || position < 0) return false;
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) != 0;
  }

  bool seek_end() override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SetFilePointerEx(h_, zero, nullptr, FILE_END) != 0;
  }

  std::optional<std::uint64_t> tell() override {
    if (h_ == INVALID_HANDLE_VALUE) return std::nullopt;
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(h_, zero, &at, FILE_CURRENT) || at.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at.QuadPart);
  }

  std::optional<std::uint64_t> size() override {
    LARGE_INTEGER n;
    if (h_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(h_, &n) || n.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n.QuadPart);
  }

  std::size_t read(void* buffer, std::size_t size) override {
    if (h_ == INVALID_HANDLE_VALUE) return 0;
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      DWORD got = 0;
      if (!ReadFile(h_, p + done, chunk(size - done), &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

  // A read at the offset, then the file pointer put back where it was.
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (h_ == INVALID_HANDLE_VALUE || offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    LARGE_INTEGER zero, was, to;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(h_, zero, &was, FILE_CURRENT)) return 0;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(h_, to, nullptr, FILE_BEGIN)) return 0;
    const std::size_t got = read(buffer, size);
    // A handle that cannot go back to where it was has failed the read.
    return SetFilePointerEx(h_, was, nullptr, FILE_BEGIN) ? got : 0;
  }

  std::size_t write(const void* data, std::size_t size) override {
    if (h_ == INVALID_HANDLE_VALUE) return 0;
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      DWORD put = 0;
      if (!WriteFile(h_, p + done, chunk(size - done), &put, nullptr) || put == 0) break;
      done += put;
    }
    return done;
  }

  // Each piece written at its offset; a write at an offset moves the file
  // pointer of a handle like this one, so it is put back where it was.
  FileStatus write_at(std::uint64_t offset, const void* data, std::size_t size) override {
    if (h_ == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || size > static_cast<std::uint64_t>(INT64_MAX) - offset) {
      return failure(ERROR_INVALID_PARAMETER);
    }
    LARGE_INTEGER zero, was;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(h_, zero, &was, FILE_CURRENT)) return failure(GetLastError());
    const char* p = static_cast<const char*>(data);
    DWORD error = ERROR_SUCCESS;
    for (std::size_t done = 0; done < size;) {
      OVERLAPPED at = at_offset(offset + done);
      DWORD put = 0;
      if (!WriteFile(h_, p + done, chunk(size - done), &put, &at)) {
        error = GetLastError();
        break;
      }
      if (put == 0) {
        error = ERROR_WRITE_FAULT;
        break;
      }
      done += put;
    }
    if (!SetFilePointerEx(h_, was, nullptr, FILE_BEGIN) && error == ERROR_SUCCESS) error = GetLastError();
    return error == ERROR_SUCCESS ? FileStatus{} : failure(error);
  }

  // Handles are not buffered: the only sync is the device's.
  FileStatus sync() override {
    if (h_ == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
    return FlushFileBuffers(h_) ? FileStatus{} : failure(GetLastError());
  }

  bool close() override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    locked_ = false;
    return CloseHandle(h) != 0;
  }

  FileStatus truncate(std::uint64_t size) override {
    if (h_ == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
    if (size > static_cast<std::uint64_t>(INT64_MAX)) return failure(ERROR_INVALID_PARAMETER);
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end)) return failure(GetLastError());
    return {};
  }

  LockResult lock(LockKind kind, int timeout_ms) override {
    if (h_ == INVALID_HANDLE_VALUE) return LockResult::Failed;
    // A handle's locks stack on Windows; the kind held is let go first.
    if (locked_ && !unlock()) return LockResult::Failed;
    const DWORD flags = (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      OVERLAPPED o = lock_range();
      if (LockFileEx(h_, flags, 0, 1, 0, &o)) break;
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return LockResult::Failed;
      if (std::chrono::steady_clock::now() >= deadline) return LockResult::Busy;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    locked_ = true;
    return LockResult::Locked;
  }

  bool unlock() override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    if (!locked_) return true;
    OVERLAPPED o = lock_range();
    if (!UnlockFileEx(h_, 0, 1, 0, &o)) return false;
    locked_ = false;
    return true;
  }

 private:
  static DWORD chunk(std::size_t left) { return left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left); }

  HANDLE h_;
  bool locked_ = false;
};

// A file handle; one for a device or a pipe is refused (closed) when
// `disk_only` is set.
std::unique_ptr<File> open_handle(const std::string& path, DWORD access, DWORD disposition, bool disk_only = false) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  const HANDLE h = CreateFileW(widen(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (disk_only && GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    SetLastError(ERROR_BAD_FILE_TYPE);
    return nullptr;
  }
  return std::make_unique<HostFile>(h);
}

struct FileIdentity {
  DWORD volume;
  DWORD high;
  DWORD low;
};

std::optional<FileIdentity> identity(const std::string& path) {
  const HANDLE h = CreateFileW(widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

// The reason a file did not open, in the words the program uses on every
// platform for the common ones, else in the system's own.
static std::string open_error_text(const std::string& path) {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED: {
      const DWORD attributes = GetFileAttributesW(widen(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kIsADirectory;
      }
      return "Permission denied";
    }
    default:
      break;
  }
  return system_words(error, "cannot be opened");
}

namespace {

enum class NameKind { Regular, Directory, Other, Unknown };

// What a name is, told by stat (which follows links and reads nothing): a
// device such as CON or NUL, or a pipe, is no regular file.
NameKind name_kind(const std::string& path) {
  struct _stat64 st;
  if (_wstat64(widen(path).c_str(), &st) != 0) return NameKind::Unknown;
  if ((st.st_mode & _S_IFMT) == _S_IFREG) return NameKind::Regular;
  return (st.st_mode & _S_IFMT) == _S_IFDIR ? NameKind::Directory : NameKind::Other;
}

}  // namespace

OpenResult HostFileSystem::open_file(const std::string& path, OpenMode mode) {
  OpenResult result;
  // Only a regular file is opened: reading a device or a pipe may wait for
  // ever. A name stat cannot tell of is left to the open, which says why.
  switch (name_kind(path)) {
    case NameKind::Directory:
      result.reason = kIsADirectory;
      return result;
    case NameKind::Other:
      result.reason = kNotARegularFile;
      return result;
    case NameKind::Regular:
    case NameKind::Unknown:
      break;
  }
  const DWORD access = mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // The handle is checked again, should the name have changed since.
  result.file = open_handle(path, access, OPEN_EXISTING, true);
  if (!result.file) result.reason = GetLastError() == ERROR_BAD_FILE_TYPE ? kNotARegularFile : open_error_text(path);
  return result;
}

bool HostFileSystem::is_regular_file(const std::string& path) { return name_kind(path) == NameKind::Regular; }

OutputResult HostFileSystem::create_output(const std::string& path) {
  // Binary: the report's newlines are written as they are.
  errno = 0;
  std::FILE* f = _wfopen(widen(path).c_str(), L"wb");
  if (f == nullptr) {
    const int error = errno;
    // A directory is refused as access denied; it is named as on POSIX.
    if (name_kind(path) == NameKind::Directory) return {nullptr, kIsADirectory};
    return {nullptr, std::generic_category().message(error != 0 ? error : EIO)};
  }
  return {std::make_unique<FileSink>(f, true), ""};
}

bool HostFileSystem::same_file(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> ia = identity(a), ib = identity(b);
  return ia && ib && ia->volume == ib->volume && ia->high == ib->high && ia->low == ib->low;
}

std::optional<std::string> HostFileSystem::current_directory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring dir(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, dir.data());
  if (got == 0 || got >= n) return std::nullopt;
  dir.resize(got);
  return narrow(dir);
}

OpenResult HostFileSystem::create_file(const std::string& path) {
  OpenResult result;
  result.file = open_handle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (!result.file) result.reason = open_error_text(path);
  return result;
}

// A folder whose attributes say read-only still takes new files on
// Windows; whether this user may add one is what its access rights say.
// The reasons are those create_file gives (open_error_text).
FileStatus HostFileSystem::could_create(const std::string& path) {
  const std::wstring name = widen(path);
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return FileStatus::failed(system_words(ERROR_FILE_EXISTS, "cannot be opened"));
  }
  std::wstring folder = name;
  const std::size_t cut = folder.find_last_of(L"\\/");
  folder = cut == std::wstring::npos ? std::wstring(L".") : folder.substr(0, cut + 1);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FileStatus::failed("No such file or directory");
  }
  // A handle asking to add a file to the folder opens only when its access
  // rights let this user do so.
  const HANDLE h = CreateFileW(folder.c_str(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return FileStatus::failed(error == ERROR_ACCESS_DENIED ? "Permission denied"
                                                           : system_words(error, "cannot be created"));
  }
  CloseHandle(h);
  return {};
}

bool HostFileSystem::remove(const std::string& path) {
  // DeleteFileW removes no directory.
  return DeleteFileW(widen(path).c_str()) != 0;
}

std::optional<bool> HostFileSystem::exists(const std::string& path) {
  if (GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  return std::nullopt;
}

// Windows has no way to make a directory's entries durable apart from its
// files; NTFS journals its own metadata.
bool HostFileSystem::sync_directory(const std::string& path) {
  (void)path;
  return true;
}

}  // namespace kalvero
