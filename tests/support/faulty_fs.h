// A FileSystem over the host's that counts every operation on the files it
// opens and can make one chosen operation fail.
//
//   FaultyFileSystem fs;
//   fs.fail_nth(7);                     // the 7th operation of the run fails
//   fs.fail_nth_of(FileOp::Write, 2);   // or: the 2nd write fails
//   fs.fail_open(OpenMode::ReadWrite);  // or: every read-write open fails
//
// Operations are numbered from 1 in the order they happen, over all files
// opened through this file system; opens count too. A failing read or write
// is short: it moves half the bytes asked for (rounded down) and reports
// that count, as a device that gives up midway would. A failing seek, tell
// or flush does nothing and reports failure; a failing close still closes
// the file underneath and reports failure; a failing open opens nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/file_api.h"

namespace kalvero::test {

enum class FileOp { Open, Seek, SeekEnd, Tell, Read, Write, Flush, Close };

const char* file_op_name(FileOp op);

// One operation as it happened.
struct FileEvent {
  FileOp op;
  std::int64_t position = -1;  // Seek: the position asked for
  std::size_t size = 0;        // Read, Write: the bytes asked for
  OpenMode mode = OpenMode::ReadOnly;  // Open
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

  // True once the chosen operation has been reached and made to fail.
  bool fault_hit() const { return fault_hit_; }
  const std::vector<FileEvent>& events() const { return events_; }
  std::size_t count(FileOp op) const;
  std::size_t total() const { return events_.size(); }
  // Forgets the events counted so far (a chosen fault stays chosen, counted
  // from here on).
  void reset_counts();

  OpenResult open_file(const std::string& path, OpenMode mode) override;
  std::unique_ptr<OutputSink> create_output(const std::string& path) override;
  bool same_file(const std::string& a, const std::string& b) override;
  std::optional<std::string> current_directory() override;
  // Asked of the host, and not counted: they open nothing.
  std::optional<bool> exists(const std::string& path) override;
  bool is_regular_file(const std::string& path) override;

  // Used by the files it opens: records the event and says whether it fails.
  bool next(FileEvent event);

 private:
  HostFileSystem host_;
  std::vector<FileEvent> events_;
  std::optional<std::size_t> fail_at_;
  std::optional<std::pair<FileOp, std::size_t>> fail_kind_at_;
  std::vector<std::size_t> kind_counts_ = std::vector<std::size_t>(8, 0);
  std::optional<OpenMode> fail_open_mode_;
  bool fault_hit_ = false;
};

}  // namespace kalvero::test
