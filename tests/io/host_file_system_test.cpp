// The host's file services as the store uses them, on whichever platform
// the suite is built for: names with letters of any script, the lock between
// runs (and that it never stands in the way of the file's data), a file
// removed while another handle has it open, sizes set by truncate, writes at
// an offset and the size they leave, failures that say why, reads of a file
// only read, reads at an offset, only regular files opened, and an output
// file that gets the report's bytes unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "io/file_api.h"
#include "support/fixture.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::TempDir;

const std::vector<std::uint8_t> kBytes = {'F', 'C', 0xD2, 0x07, '\n', '\r', '\n', 0x00, 0xFF, 'z'};

// Writes through the host file system, so a name reaches the platform the
// way the program's own names do.
bool put(HostFileSystem& host, const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<File> f = host.create_new(path);
  return f && f->write(bytes.data(), bytes.size()) == bytes.size() && f->sync() && f->close();
}

std::vector<std::uint8_t> get(HostFileSystem& host, const std::string& path) {
  std::unique_ptr<File> f = host.open(path, OpenMode::ReadOnly);
  if (!f) return {};
  std::vector<std::uint8_t> bytes(1024);
  bytes.resize(f->read(bytes.data(), bytes.size()));
  return bytes;
}

class HostFileSystemTest : public ::testing::Test {
 protected:
  std::string in_dir(const std::string& name) const { return (dir.path() / "").string() + name; }
  TempDir dir;
  HostFileSystem host;
};

TEST_F(HostFileSystemTest, NamesInAnyScriptAreOpenedCreatedAndRemoved) {
  for (const char* name : {"plain.cfg", "Gr\xC3\xBC\xC3\x9F" "e.cfg", "\xD0\xBF\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0.cfg",
                           "\xE8\xA8\xAD\xE5\xAE\x9A.cfg"}) {
    SCOPED_TRACE(name);
    const std::string path = in_dir(name);
    EXPECT_EQ(host.exists(path), std::optional<bool>(false));
    ASSERT_TRUE(put(host, path, kBytes));
    EXPECT_FALSE(host.create_new(path)) << "an existing file was created anew";
    EXPECT_NE(host.create_file(path).reason, "") << "no reason an existing file was not created";
    EXPECT_EQ(host.exists(path), std::optional<bool>(true));
    EXPECT_EQ(get(host, path), kBytes);
    EXPECT_TRUE(host.same_file(path, path));
    EXPECT_FALSE(host.same_file(path, in_dir("other.cfg")));
    EXPECT_TRUE(host.remove(path));
    EXPECT_EQ(host.exists(path), std::optional<bool>(false));
    EXPECT_FALSE(host.open(path, OpenMode::ReadOnly));
  }
  EXPECT_FALSE(host.open(dir.path().string(), OpenMode::ReadOnly)) << "a directory opened as a file";
  EXPECT_FALSE(host.remove(dir.path().string())) << "a directory was removed";
}

// The built program given such a name on its command line reports it by
// that name, reads it, and will not write its report over it.
TEST_F(HostFileSystemTest, TheProgramTakesANameInAnyScriptFromItsCommandLine) {
  const std::string name = "\xD0\xBF\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0-\xC3\xA9t\xC3\xA9.cfg";
  const std::string out = "r\xC3\xA9sultat.txt";
  ASSERT_TRUE(put(host, in_dir(name), test::Fixture().build()));
  const test::RunResult r = test::run_binary({"/l", "/o", out, name}, dir.path().string());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::uint8_t> report = get(host, in_dir(out));
  EXPECT_NE(std::string(report.begin(), report.end()).find("Viewing: " + name + "\n"), std::string::npos);

  // And knows it, and its journal's name, again as the /o file.
  const std::vector<std::uint8_t> before = get(host, in_dir(name));
  const struct {
    std::string out;
    std::string err;
  } cases[] = {
      {name, "ERROR: Output file is the configuration file: " + name + ".\n"},
      {name + "-journal", "ERROR: Output file is the configuration file's journal: " + name + "-journal.\n"},
  };
  for (const auto& c : cases) {
    const test::RunResult same = test::run_binary({"/s", "/o", c.out, name}, dir.path().string());
    EXPECT_EQ(same.err, c.err);
    EXPECT_EQ(same.status, 3);
  }
  EXPECT_EQ(get(host, in_dir(name)), before);
  EXPECT_EQ(host.exists(in_dir(name + "-journal")), std::optional<bool>(false));
}

TEST_F(HostFileSystemTest, LocksOfTwoHandles) {
  const std::string path = in_dir("dorvel.cfg");
  ASSERT_TRUE(put(host, path, kBytes));
  const struct {
    LockKind held;
    LockKind asked;
    LockResult result;
  } cases[] = {
      {LockKind::Shared, LockKind::Shared, LockResult::Locked},
      {LockKind::Shared, LockKind::Exclusive, LockResult::Busy},
      {LockKind::Exclusive, LockKind::Shared, LockResult::Busy},
      {LockKind::Exclusive, LockKind::Exclusive, LockResult::Busy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " then " + std::to_string(static_cast<int>(c.asked)));
    std::unique_ptr<File> first = host.open(path, OpenMode::ReadOnly);
    std::unique_ptr<File> second = host.open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->lock(c.held, 0), LockResult::Locked);
    EXPECT_EQ(second->lock(c.asked, 20), c.result);
    // Changing the kind held lets the other handle in or keeps it out.
    ASSERT_EQ(first->lock(LockKind::Shared, 0), LockResult::Locked);
    EXPECT_EQ(second->lock(LockKind::Shared, 0), LockResult::Locked);
    ASSERT_TRUE(second->unlock());
    ASSERT_TRUE(first->unlock());
    EXPECT_EQ(second->lock(LockKind::Exclusive, 0), LockResult::Locked);
  }
  // Closing a handle lets go of its lock.
  std::unique_ptr<File> holder = host.open(path, OpenMode::ReadOnly);
  ASSERT_EQ(holder->lock(LockKind::Exclusive, 0), LockResult::Locked);
  ASSERT_TRUE(holder->close());
  std::unique_ptr<File> next = host.open(path, OpenMode::ReadOnly);
  EXPECT_EQ(next->lock(LockKind::Exclusive, 0), LockResult::Locked);
}

// Where locks are mandatory, a lock on the data would shut the mail client
// out of its own file: the lock must leave every byte readable and writable.
TEST_F(HostFileSystemTest, ALockKeepsNoOtherHandleFromTheData) {
  const std::string path = in_dir("dorvel.cfg");
  ASSERT_TRUE(put(host, path, kBytes));
  for (const LockKind kind : {LockKind::Shared, LockKind::Exclusive}) {
    std::unique_ptr<File> holder = host.open(path, OpenMode::ReadOnly);
    ASSERT_EQ(holder->lock(kind, 0), LockResult::Locked);
    std::unique_ptr<File> other = host.open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(other);
    std::vector<std::uint8_t> seen(kBytes.size());
    EXPECT_EQ(other->read(seen.data(), seen.size()), kBytes.size());
    EXPECT_EQ(seen, kBytes);
    ASSERT_TRUE(other->seek(0));
    EXPECT_EQ(other->write(kBytes.data(), kBytes.size()), kBytes.size());
    EXPECT_TRUE(other->sync());
    // Past the end, as a file that grows.
    ASSERT_TRUE(other->seek_end());
    EXPECT_EQ(other->write("+", 1), 1u);
    EXPECT_TRUE(other->truncate(kBytes.size()));
    EXPECT_TRUE(other->close());
  }
  EXPECT_EQ(get(host, path), kBytes);
}

// Whether a file could be created is told without creating it, with the
// reason create_file would give: a name taken, a folder that is not there.
// (A folder that may not be written cannot be had where the suite runs as
// root; the test file systems stand in for it.)
TEST_F(HostFileSystemTest, CouldCreateTellsWhatCreatingWouldMeet) {
  const std::string fresh = in_dir("fresh.cfg-journal");
  EXPECT_TRUE(host.could_create(fresh));
  EXPECT_FALSE(host.exists(fresh).value_or(true));
  ASSERT_TRUE(put(host, fresh, kBytes));
  const FileStatus taken = host.could_create(fresh);
  EXPECT_FALSE(taken);
  EXPECT_EQ(taken.reason, host.create_file(fresh).reason);
  const std::string nowhere = in_dir("missing") + "/x.cfg-journal";
  const FileStatus missing = host.could_create(nowhere);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.reason, host.create_file(nowhere).reason);
  EXPECT_EQ(get(host, fresh), kBytes);
}

// A run that has the journal open to read it does not keep another from
// removing it.
TEST_F(HostFileSystemTest, AFileOpenElsewhereCanBeRemoved) {
  const std::string path = in_dir("dorvel.cfg-journal");
  ASSERT_TRUE(put(host, path, kBytes));
  std::unique_ptr<File> reader = host.open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(host.remove(path));
  std::vector<std::uint8_t> seen(kBytes.size());
  EXPECT_EQ(reader->read(seen.data(), seen.size()), kBytes.size());
  EXPECT_TRUE(reader->close());
  EXPECT_EQ(host.exists(path), std::optional<bool>(false));
}

TEST_F(HostFileSystemTest, TruncateSetsTheSizeAndSeeksAreAbsolute) {
  const std::string path = in_dir("dorvel.cfg");
  ASSERT_TRUE(put(host, path, kBytes));
  std::unique_ptr<File> f = host.open(path, OpenMode::ReadWrite);
  ASSERT_TRUE(f);
  for (const std::uint64_t size : {std::uint64_t{4}, std::uint64_t{7}}) {
    ASSERT_TRUE(f->truncate(size));
    ASSERT_TRUE(f->seek_end());
    EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(size));
  }
  EXPECT_FALSE(f->seek(-1));
  ASSERT_TRUE(f->seek(2));
  EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(2));
  EXPECT_TRUE(f->close());
  EXPECT_EQ(get(host, path), (std::vector<std::uint8_t>{'F', 'C', 0xD2, 0x07, 0, 0, 0}));
}

// A write at an offset puts its bytes there (past the end, the file grows,
// the gap zeros) and leaves the position where it was; the size counts every
// byte written, and telling it moves nothing. A handle that only reads
// refuses to write or truncate, and says why.
TEST_F(HostFileSystemTest, WritesAtAnOffsetLeaveThePositionAndTheSizeCountsThem) {
  const std::string path = in_dir("dorvel.cfg");
  ASSERT_TRUE(put(host, path, kBytes));
  std::unique_ptr<File> f = host.open(path, OpenMode::ReadWrite);
  ASSERT_TRUE(f && f->seek(3));
  EXPECT_TRUE(f->write_at(1, "ab", 2));
  EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(3));
  EXPECT_EQ(f->size(), std::optional<std::uint64_t>(kBytes.size()));
  EXPECT_TRUE(f->write_at(kBytes.size() + 2, "END", 3));
  EXPECT_EQ(f->size(), std::optional<std::uint64_t>(kBytes.size() + 5));
  EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(3));
  std::uint8_t next[2] = {};
  ASSERT_EQ(f->read(next, 2), 2u);
  EXPECT_TRUE(std::equal(next, next + 2, kBytes.begin() + 3));
  // A write of the stream's own, perhaps still in its buffer, counts too.
  ASSERT_TRUE(f->seek(static_cast<std::int64_t>(kBytes.size() + 5)));
  ASSERT_EQ(f->write("+", 1), 1u);
  EXPECT_EQ(f->size(), std::optional<std::uint64_t>(kBytes.size() + 6));
  EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(kBytes.size() + 6));
  EXPECT_TRUE(f->sync());
  EXPECT_TRUE(f->close());
  std::vector<std::uint8_t> expected = kBytes;
  expected[1] = 'a';
  expected[2] = 'b';
  expected.insert(expected.end(), {0, 0, 'E', 'N', 'D', '+'});
  EXPECT_EQ(get(host, path), expected);

  std::unique_ptr<File> reader = host.open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->size(), std::optional<std::uint64_t>(expected.size()));
  const FileStatus written = reader->write_at(0, "X", 1);
  EXPECT_FALSE(written);
  EXPECT_NE(written.reason, "");
  const FileStatus truncated = reader->truncate(0);
  EXPECT_FALSE(truncated);
  EXPECT_NE(truncated.reason, "");
  EXPECT_TRUE(reader->close());
  EXPECT_EQ(get(host, path), expected);
}

// A write or a size past any offset the system takes fails with a reason
// and changes nothing; the handle goes on working.
TEST_F(HostFileSystemTest, AWriteOrSizeNoFileCanHaveFailsWithAReason) {
  const std::string path = in_dir("dorvel.cfg");
  ASSERT_TRUE(put(host, path, kBytes));
  std::unique_ptr<File> f = host.open(path, OpenMode::ReadWrite);
  ASSERT_TRUE(f && f->seek(4));
  const std::uint64_t too_far = std::uint64_t{1} << 63;
  for (const std::uint64_t at : {too_far, too_far - 2}) {
    const FileStatus written = f->write_at(at, "XYZ", 3);
    EXPECT_FALSE(written) << at;
    EXPECT_NE(written.reason, "") << at;
  }
  const FileStatus truncated = f->truncate(too_far);
  EXPECT_FALSE(truncated);
  EXPECT_NE(truncated.reason, "");
  EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(4));
  EXPECT_EQ(f->size(), std::optional<std::uint64_t>(kBytes.size()));
  EXPECT_TRUE(f->write_at(0, "fc", 2));
  EXPECT_TRUE(f->close());
  std::vector<std::uint8_t> expected = kBytes;
  expected[0] = 'f';
  expected[1] = 'c';
  EXPECT_EQ(get(host, path), expected);
}

// Reads of a file of 300000 bytes that start, end or straddle a block of
// 64 KiB anywhere, reads bigger than a block, and reads past the end; made in
// turn, so a read finds what the one before left in the block.
struct Read {
  std::uint64_t at;
  std::size_t size;
};
constexpr Read kReads[] = {{0, 20},        {20, 16000},   {16020, 20},     {65530, 12},   {65542, 70000},
                           {1, 1},         {131072, 8191}, {139263, 8193},  {250000, 9000}, {299990, 100},
                           {300000, 5},    {400000, 5},    {299999, 1},     {0, 300000},   {5, 299995}};

std::vector<std::uint8_t> noise(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  return bytes;
}

// Whether `got` holds the n bytes of `bytes` at `at`, n being all there are
// of the `size` asked for.
::testing::AssertionResult gives_bytes_at(const std::vector<std::uint8_t>& bytes, const Read& r,
                                          const std::vector<std::uint8_t>& got, std::size_t n) {
  const std::size_t expected = r.at >= bytes.size() ? 0 : std::min(r.size, bytes.size() - static_cast<std::size_t>(r.at));
  if (n != expected) return ::testing::AssertionFailure() << n << " bytes read, expected " << expected;
  if (!std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(r.at, bytes.size())))) {
    return ::testing::AssertionFailure() << "other bytes than the file's";
  }
  return ::testing::AssertionSuccess();
}

// A file only read is read in blocks: every read gives the file's bytes, and
// a lock lets go of bytes read before another handle changed them.
TEST_F(HostFileSystemTest, ReadsAnywhereGiveTheFilesBytes) {
  const std::string path = in_dir("dorvel.cfg");
  const std::vector<std::uint8_t> bytes = noise(300000);
  ASSERT_TRUE(put(host, path, bytes));
  std::unique_ptr<File> f = host.open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(f);
  for (const Read& r : kReads) {
    SCOPED_TRACE(testing::Message() << r.at << " +" << r.size);
    ASSERT_TRUE(f->seek(static_cast<std::int64_t>(r.at)));
    std::vector<std::uint8_t> got(r.size, 0xEE);
    const std::size_t n = f->read(got.data(), got.size());
    ASSERT_TRUE(gives_bytes_at(bytes, r, got, n));
    EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(r.at + n));
  }
  ASSERT_TRUE(f->seek_end());
  EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(bytes.size()));

  // Read ahead, then changed through another handle, then locked.
  ASSERT_TRUE(f->seek(100));
  std::uint8_t before[4];
  ASSERT_EQ(f->read(before, 4), 4u);
  {
    std::unique_ptr<File> writer = host.open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(writer && writer->seek(200));
    ASSERT_EQ(writer->write("NEW!", 4), 4u);
    ASSERT_TRUE(writer->sync() && writer->close());
  }
  ASSERT_EQ(f->lock(LockKind::Shared, 0), LockResult::Locked);
  ASSERT_TRUE(f->seek(200));
  char after[4];
  ASSERT_EQ(f->read(after, 4), 4u);
  EXPECT_EQ(std::string(after, 4), "NEW!");
  EXPECT_TRUE(f->close());
}

// A view of a file only read gives the file's bytes where they lie in its
// block: from anywhere, piece after piece to the end, nothing past it, and
// after a lock the bytes another handle wrote.
TEST_F(HostFileSystemTest, ViewsGiveTheFilesBytes) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Windows files keep no block to view: their readers take read_at";
#endif
  const std::string path = in_dir("dorvel.cfg");
  const std::vector<std::uint8_t> bytes = noise(300000);
  ASSERT_TRUE(put(host, path, bytes));
  std::unique_ptr<File> f = host.open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(f);
  for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{131071},
                                    std::uint64_t{299999}}) {
    SCOPED_TRACE(start);
    std::vector<std::uint8_t> seen;
    for (std::uint64_t at = start;;) {
      const std::span<const std::uint8_t> v = f->view_at(at, 70000);
      if (v.empty()) break;
      ASSERT_LE(v.size(), 70000u);
      seen.insert(seen.end(), v.begin(), v.end());
      at += v.size();
    }
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                           bytes.end()));
  }
  EXPECT_TRUE(f->view_at(300000, 10).empty());
  EXPECT_TRUE(f->view_at(std::uint64_t{1} << 62, 10).empty());
  EXPECT_EQ(f->view_at(10, 3).size(), 3u);

  {
    std::unique_ptr<File> writer = host.open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(writer && writer->seek(12));
    ASSERT_EQ(writer->write("NEW!", 4), 4u);
    ASSERT_TRUE(writer->sync() && writer->close());
    // A handle that writes keeps no block to view.
    EXPECT_TRUE(host.open(path, OpenMode::ReadWrite)->view_at(0, 4).empty());
  }
  ASSERT_EQ(f->lock(LockKind::Shared, 0), LockResult::Locked);
  const std::span<const std::uint8_t> v = f->view_at(12, 4);
  EXPECT_EQ(std::string(v.begin(), v.end()), "NEW!");
  EXPECT_TRUE(f->close());
}

// A read at an offset gives the bytes there on a handle of either mode and
// leaves the position where it was: the next read and write go on from it.
// On a handle that writes, it sees what was written just before.
TEST_F(HostFileSystemTest, PositionalReadsLeaveThePositionWhereItWas) {
  const std::string path = in_dir("dorvel.cfg");
  const std::vector<std::uint8_t> bytes = noise(300000);
  for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    SCOPED_TRACE(mode == OpenMode::ReadOnly ? "read-only" : "read-write");
    if (host.exists(path) == true) {
      ASSERT_TRUE(host.remove(path));
    }
    ASSERT_TRUE(put(host, path, bytes));
    std::unique_ptr<File> f = host.open(path, mode);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->seek(70000));
    for (const Read& r : kReads) {
      SCOPED_TRACE(testing::Message() << r.at << " +" << r.size);
      std::vector<std::uint8_t> got(r.size, 0xEE);
      ASSERT_TRUE(gives_bytes_at(bytes, r, got, f->read_at(r.at, got.data(), got.size())));
      EXPECT_EQ(f->tell(), std::optional<std::uint64_t>(70000));
    }
    std::uint8_t next[3] = {};
    ASSERT_EQ(f->read(next, 3), 3u);
    EXPECT_TRUE(std::equal(next, next + 3, bytes.begin() + 70000));
    EXPECT_EQ(f->read_at(std::uint64_t{1} << 62, next, 3), 0u);
    if (mode == OpenMode::ReadOnly) continue;
    ASSERT_TRUE(f->seek(100));
    ASSERT_EQ(f->write("NEW!", 4), 4u);
    char seen[6] = {};
    ASSERT_EQ(f->read_at(99, seen, 6), 6u);
    EXPECT_EQ(std::string(seen + 1, 4), "NEW!");
    EXPECT_EQ(static_cast<std::uint8_t>(seen[0]), bytes[99]);
    ASSERT_EQ(f->write("ON", 2), 2u);
    EXPECT_TRUE(f->close());
    const std::vector<std::uint8_t> now = test::read_file(path);
    EXPECT_EQ(std::string(now.begin() + 100, now.begin() + 106), "NEW!ON");
  }
}

// Only a regular file opens, in either mode: a device is told by its name
// and never opened; a directory keeps its own reason.
TEST_F(HostFileSystemTest, OnlyARegularFileOpens) {
#if defined(_WIN32)
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    const OpenResult opened = host.open_file(device, mode);
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(opened.reason, kNotARegularFile);
    const OpenResult folder = host.open_file(dir.path().string(), mode);
    EXPECT_FALSE(folder.file);
    EXPECT_EQ(folder.reason, "Is a directory");
  }
  EXPECT_FALSE(host.is_regular_file(device));
  ASSERT_TRUE(put(host, in_dir("plain.cfg"), kBytes));
  EXPECT_TRUE(host.open(in_dir("plain.cfg"), OpenMode::ReadWrite));
  EXPECT_TRUE(host.is_regular_file(in_dir("plain.cfg")));
}

// Newlines (and a Ctrl-Z) reach the /o file as they are, never as CR LF.
TEST_F(HostFileSystemTest, TheOutputFileGetsTheBytesAsTheyAre) {
  const std::string path = in_dir("out.txt");
  std::unique_ptr<OutputSink> sink = host.create_output(path).sink;
  ASSERT_TRUE(sink);
  const std::string text = "line\nnext\r\n\x1A" "after\n";
  ASSERT_TRUE(sink->write(text.data(), text.size()));
  ASSERT_TRUE(sink->close());
  const std::vector<std::uint8_t> got = get(host, path);
  EXPECT_EQ(std::string(got.begin(), got.end()), text);
}

#if !defined(_WIN32)
// An /o file that is a FIFO no process reads is refused at once, with its
// own reason; one with a reader gets the report, and a slow reader is
// waited for rather than failed. The whole run says so in the two lines of
// an /o file that cannot be created.
TEST_F(HostFileSystemTest, AFifoWithoutAReaderIsRefusedAndOneWithAReaderIsWritten) {
  const std::string fifo = in_dir("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const OutputResult refused = host.create_output(fifo);
  EXPECT_FALSE(refused.sink);
  EXPECT_EQ(refused.reason, kNoReader);

  ASSERT_TRUE(put(host, in_dir("dorvel.cfg"), test::Fixture().build()));
  const test::RunResult r = test::run_binary({"/l", "/o", "fifo", "dorvel.cfg"}, dir.path().string());
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR: Unable to create output file: fifo.\nKALVERO: fifo: no process is reading it\n");

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<OutputSink> sink = host.create_output(fifo).sink;
  ASSERT_TRUE(sink);
  // More than the pipe holds: the writer must wait for the reader.
  const std::string text(1 << 18, 'x');
  std::string got;
  std::thread drain([&] {
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    char chunk[4096];
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
      got.append(chunk, static_cast<std::size_t>(n));
      if (got.size() < 8192) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  EXPECT_TRUE(sink->write(text.data(), text.size()));
  EXPECT_TRUE(sink->close());
  drain.join();
  ::close(reader);
  EXPECT_EQ(got.size(), text.size());
}
#endif

}  // namespace
}  // namespace kalvero
