// Replays fuzz inputs without libFuzzer: each file named on the command line
// (or each file in a named directory) is run through every fuzz target, in a
// buffer of exactly its size so any overflow is caught.
//
//   kalvero_fuzz_replay [--open] <file or directory>...
//
// With --open the inputs are of faults not mended yet: a check that stops
// the replay ends it with status 1 rather than with the signal, so that a
// test can hold that the inputs still fail.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz_support.h"

namespace {

void replay(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto target : {kalvero::fuzz::fuzz_view, kalvero::fuzz::fuzz_check, kalvero::fuzz::fuzz_json,
                      kalvero::fuzz::fuzz_compare, kalvero::fuzz::fuzz_write}) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    target(exact.get(), bytes.size());
  }
}

extern "C" void still_fails(int) {
  static const char kLine[] = "the input still fails\n";
  std::fwrite(kLine, 1, sizeof kLine - 1, stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--open") == 0) {
    std::signal(SIGABRT, still_fails);
    first = 2;
  }
  int count = 0;
  for (int i = first; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p)) {
        if (e.is_regular_file()) {
          replay(e.path());
          ++count;
        }
      }
    } else {
      replay(p);
      ++count;
    }
  }
  std::printf("replayed %d inputs through every target\n", count);
  return 0;
}
