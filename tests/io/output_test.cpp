// The output path: a long output reaches its sink whole and in order across
// the buffer's growth, in pieces no larger than the buffer, and a pipe that
// carries a long output is widened while a short one leaves it as it was.
#include "io/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kalvero {
namespace {

// Keeps each write as it came.
class PieceSink final : public OutputSink {
 public:
  bool write(const char* data, std::size_t size) override {
    pieces.emplace_back(data, size);
    return true;
  }
  bool flush() override { return true; }
  bool close() override { return true; }
  std::string text() const {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }
  std::vector<std::string> pieces;
};

// Every way into the buffer, over several megabytes: short texts, bytes one
// at a time, room reserved and numbers, and texts longer than any buffer.
TEST(Output, ALongOutputArrivesWholeInPiecesOfItsBuffer) {
  PieceSink sink;
  std::string expected;
  {
    Output out(&sink);
    const std::string line = "  14915    1        Font CharSet            0  (ANSI)\n";
    const std::string block(300000, 'x');
    for (int i = 0; i < 60000; ++i) {
      out.write(line);
      expected += line;
      out.put(static_cast<char>('a' + i % 26));
      expected += static_cast<char>('a' + i % 26);
      out.write_unsigned(static_cast<std::uint64_t>(i), 7);
      expected += std::to_string(i);
      expected.append(7 - std::min<std::size_t>(7, std::to_string(i).size()), ' ');
      if (i % 20000 == 19999) {
        out.write(block);
        expected += block;
      }
    }
    ASSERT_TRUE(out.close());
  }
  EXPECT_EQ(sink.text(), expected);
  ASSERT_GT(sink.pieces.size(), 2u);
  EXPECT_LE(sink.pieces.front().size(), std::size_t{1} << 16) << "a short output takes no large buffer";
  std::size_t largest = 0;
  for (const std::string& piece : sink.pieces) {
    // A piece is at most a buffer's worth, or a text longer than the buffer
    // on its own.
    const std::size_t n = piece.size();
    EXPECT_TRUE(n <= std::size_t{1} << 18 || n == 300000u) << n;
    if (n != 300000u) largest = std::max(largest, n);
  }
  EXPECT_GT(largest, std::size_t{1} << 16) << "the buffer has grown";
}

TEST(Output, AShortOutputIsOneWrite) {
  PieceSink sink;
  Output out(&sink);
  out.write("Checking: dorvel.cfg\n");
  ASSERT_TRUE(out.flush());
  out.write("No problems found.\n");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(sink.pieces, (std::vector<std::string>{"Checking: dorvel.cfg\n", "No problems found.\n"}));
}

#if defined(__linux__) && defined(F_GETPIPE_SZ)
// The size of the pipe after `bytes` went through a FileSink into it, a
// reader taking everything out meanwhile; the bytes it read come in `got`.
int pipe_size_after(std::size_t bytes, std::size_t* got) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::thread reader([&] {
    char buf[65536];
    *got = 0;
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) *got += static_cast<std::size_t>(n);
  });
  std::FILE* f = ::fdopen(fds[1], "w");
  int size = -1;
  {
    FileSink sink(f, false);
    Output out(&sink);
    out.write(std::string(bytes, 'x'));
    out.flush();
    size = ::fcntl(fds[1], F_GETPIPE_SZ);
  }
  std::fclose(f);
  reader.join();
  ::close(fds[0]);
  return size;
}

TEST(Output, APipeIsWidenedForALongOutputOnly) {
  std::size_t got = 0;
  const int before = pipe_size_after(0, &got);
  ASSERT_GT(before, 0);
  EXPECT_EQ(pipe_size_after(1000, &got), before);
  EXPECT_EQ(got, 1000u);
  const int after = pipe_size_after(std::size_t{3} << 20, &got);
  EXPECT_EQ(got, std::size_t{3} << 20);
  int most = 0;
  if (std::FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(limit, "%d", &most) != 1) most = 0;
    std::fclose(limit);
  }
  if (most >= (1 << 18) && before < (1 << 18)) {
    EXPECT_EQ(after, 1 << 18);
  } else {
    EXPECT_GE(after, before);
  }
}
#endif

}  // namespace
}  // namespace kalvero
