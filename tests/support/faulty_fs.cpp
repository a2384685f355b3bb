#include "support/faulty_fs.h"

namespace kalvero::test {

const char* file_op_name(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Seek: return "seek";
    case FileOp::SeekEnd: return "seek_end";
    case FileOp::Tell: return "tell";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Flush: return "flush";
    case FileOp::Close: return "close";
  }
  return "?";
}

std::string FileEvent::describe() const {
  std::string s = file_op_name(op);
  switch (op) {
    case FileOp::Open: s += mode == OpenMode::ReadOnly ? " read-only" : " read-write"; break;
    case FileOp::Seek: s += " " + std::to_string(position); break;
    case FileOp::Read:
    case FileOp::Write: s += " " + std::to_string(size); break;
    default: break;
  }
  if (failed) s += " (failed)";
  return s;
}

namespace {

class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> inner) : fs_(fs), inner_(std::move(inner)) {}

  bool seek(std::int64_t position) override {
    if (fs_.next({.op = FileOp::Seek, .position = position})) return false;
    return inner_->seek(position);
  }
  bool seek_end() override {
    if (fs_.next({.op = FileOp::SeekEnd})) return false;
    return inner_->seek_end();
  }
  std::optional<std::uint64_t> tell() override {
    if (fs_.next({.op = FileOp::Tell})) return std::nullopt;
    return inner_->tell();
  }
  std::size_t read(void* buffer, std::size_t size) override {
    if (fs_.next({.op = FileOp::Read, .size = size})) return inner_->read(buffer, size / 2);
    return inner_->read(buffer, size);
  }
  std::size_t write(const void* data, std::size_t size) override {
    if (fs_.next({.op = FileOp::Write, .size = size})) return inner_->write(data, size / 2);
    return inner_->write(data, size);
  }
  bool flush() override {
    if (fs_.next({.op = FileOp::Flush})) return false;
    return inner_->flush();
  }
  bool close() override {
    const bool fail = fs_.next({.op = FileOp::Close});
    const bool closed = inner_->close();
    return closed && !fail;
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<File> inner_;
};

}  // namespace

void FaultyFileSystem::fail_nth(std::size_t n) { fail_at_ = n; }
void FaultyFileSystem::fail_nth_of(FileOp op, std::size_t n) { fail_kind_at_ = {op, n}; }
void FaultyFileSystem::fail_open(OpenMode mode) { fail_open_mode_ = mode; }

std::size_t FaultyFileSystem::count(FileOp op) const { return kind_counts_[static_cast<std::size_t>(op)]; }

void FaultyFileSystem::reset_counts() {
  events_.clear();
  kind_counts_.assign(kind_counts_.size(), 0);
}

bool FaultyFileSystem::next(FileEvent event) {
  const std::size_t kind_n = ++kind_counts_[static_cast<std::size_t>(event.op)];
  const std::size_t n = events_.size() + 1;
  bool fail = (fail_at_ && *fail_at_ == n) ||
              (fail_kind_at_ && fail_kind_at_->first == event.op && fail_kind_at_->second == kind_n);
  if (event.op == FileOp::Open && fail_open_mode_ && *fail_open_mode_ == event.mode) fail = true;
  if (fail) fault_hit_ = true;
  event.failed = fail;
  events_.push_back(event);
  return fail;
}

OpenResult FaultyFileSystem::open_file(const std::string& path, OpenMode mode) {
  if (next({.op = FileOp::Open, .mode = mode})) return {nullptr, "Input/output error"};
  OpenResult inner = host_.open_file(path, mode);
  if (!inner.file) return inner;
  return {std::make_unique<FaultyFile>(*this, std::move(inner.file)), ""};
}

std::unique_ptr<OutputSink> FaultyFileSystem::create_output(const std::string& path) {
  return host_.create_output(path);
}

bool FaultyFileSystem::same_file(const std::string& a, const std::string& b) { return host_.same_file(a, b); }

std::optional<std::string> FaultyFileSystem::current_directory() { return host_.current_directory(); }

std::optional<bool> FaultyFileSystem::exists(const std::string& path) { return host_.exists(path); }

bool FaultyFileSystem::is_regular_file(const std::string& path) { return host_.is_regular_file(path); }

}  // namespace kalvero::test
