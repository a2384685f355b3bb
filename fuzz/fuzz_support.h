// What the fuzz targets share: the shape of an input, a run of the program in
// memory, and the checks every run must pass.
//
// An input is one byte that picks the run (which mode, which record, which
// variant; each target reads it its own way) and the configuration file
// after it. An input that begins with a configuration file's signature
// ("FC") is the file itself, run with the pick 0, so that a real file or a
// kept regression input is a good input for every target as it is.
//
// Each target defines its entry with KALVERO_FUZZ_ENTRY(name): built for
// libFuzzer (KALVERO_FUZZ_TARGET defined) it is LLVMFuzzerTestOneInput;
// otherwise it is a plain function the replay calls, so that one replay runs
// every target on every kept input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "format/catalog.h"
#include "format/format.h"
#include "io/output.h"
#include "support/memory_fs.h"
#include "support/utf8.h"

// A target built for libFuzzer keeps AddressSanitizer's quarantine of freed
// memory small, so that a run reuses memory the runs before it touched
// rather than faulting in fresh pages for every buffer it allocates; a
// use after free is still caught where the memory was freed within the same
// run. The replay keeps every default.
#if defined(KALVERO_FUZZ_TARGET)
#define KALVERO_FUZZ_ENTRY(name)                                                         \
  extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=8"; } \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {    \
    return name(data, size);                                                             \
  }
#else
#define KALVERO_FUZZ_ENTRY(name)
#endif

namespace kalvero::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline const char* const kPath = test::kMemoryConfigPath;
inline const char* const kJournal = test::kMemoryJournalPath;
#if defined(_WIN32)
inline const char* const kOther = "M:\\mem\\other.cfg";
#else
inline const char* const kOther = "/mem/other.cfg";
#endif

// The targets, each on one input.
int fuzz_view(const std::uint8_t* data, std::size_t size);
int fuzz_check(const std::uint8_t* data, std::size_t size);
int fuzz_json(const std::uint8_t* data, std::size_t size);
int fuzz_compare(const std::uint8_t* data, std::size_t size);
int fuzz_write(const std::uint8_t* data, std::size_t size);

// Stops the fuzzer, naming the check that failed.
inline void require(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}

// The pick and the file of an input.
struct Input {
  std::uint8_t pick = 0;
  Bytes file;
};

inline Input split_input(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (size >= 2 && data[0] == 'F' && data[1] == 'C') {
    in.file.assign(data, data + size);
  } else if (size >= 1) {
    in.pick = data[0];
    in.file.assign(data + 1, data + size);
  }
  return in;
}

// What the checks read of a run's text: its head, where an error line or
// a file that cannot be opened shows, and its tail, where a report ends.
// The rest is only counted: a dump runs to hundreds of kilobytes, and
// keeping it all would be much of a run's time.
class EndsSink final : public OutputSink {
 public:
  static constexpr std::size_t kHead = 1024;
  static constexpr std::size_t kTail = 64;

  bool write(const char* data, std::size_t size) override {
    if (head_.size() < kHead) head_.append(data, std::min(size, kHead - head_.size()));
    if (size >= kTail) {
      tail_.assign(data + size - kTail, kTail);
    } else {
      tail_.append(data, size);
      if (tail_.size() > 2 * kTail) tail_.erase(0, tail_.size() - kTail);
    }
    total_ += size;
    utf8_.feed(std::string_view(data, size));
    return true;
  }
  bool flush() override { return true; }
  bool close() override { return true; }

  std::string_view head() const { return head_; }
  bool ends_with(std::string_view end) const {
    return end.size() <= kTail && tail_.size() >= end.size() &&
           std::string_view(tail_).substr(tail_.size() - end.size()) == end;
  }
  std::size_t size() const { return total_; }
  // Whether everything written, taken together, is well-formed UTF-8.
  bool utf8() const { return utf8_.valid(); }

 private:
  test::Utf8Check utf8_;
  std::string head_, tail_;
  std::size_t total_ = 0;
};

struct Outcome {
  int status = 0;
  EndsSink out;
};

// A run's text ends as its mode's reports end: a view with its form feed or
// the not-found line, the check with its count, a comparison with its count,
// a deletion with its message line, any run with an error line.
inline void require_proper_end(const std::vector<const char*>& args, const EndsSink& out) {
  const std::string mode = args.empty() ? "" : args[0];
  const bool refused = out.ends_with(".\n") && out.head().find("ERROR: ") != std::string_view::npos;
  const bool unopened = out.head().find("Failed to open ") != std::string_view::npos ||
                        out.head().find(" is in use by ") != std::string_view::npos;
  if (refused || unopened) return;
  if (mode == "/c") {
    require(out.ends_with("problem(s) found.\n") || out.ends_with("No problems found.\n"));
  } else if (mode == "/s" || mode == "/l") {
    require(out.ends_with("\f") || out.ends_with(" not found.\n"));
  } else if (mode == "/d" || mode == "/u") {
    require(out.ends_with("\n"));
  } else if (mode == "/f") {
    require(out.ends_with("No differences.\n") || out.ends_with("difference(s).\n"));
  }
}

// One run of `args` on the configuration file, its text checked for a
// proper end.
inline Outcome run(test::MemoryFileSystem& fs, const std::vector<const char*>& args) {
  std::vector<const char*> argv = args;
  argv.insert(argv.begin(), "kalvero");
  argv.push_back(kPath);
  StringSink err;
  Outcome o;
  o.status = run_program(static_cast<int>(argv.size()), argv.data(), fs, o.out, err);
  require_proper_end(args, o.out);
  // Everything a run writes is UTF-8, whatever the file holds.
  require(o.out.utf8() && test::valid_utf8(err.text));
  return o;
}

// The (n+1)-th occupied slot of the table in the file's bytes, the last
// occupied one when there are fewer, or -1 when there is none.
inline int occupied_slot(const Bytes& file, int table, int n) {
  if (file.size() < FILE_HEADER_SIZE) return -1;
  const std::uint32_t at = get_u32(&file[24 + 4 * table]);
  if (at == 0 || std::uint64_t{at} + GROUP_TABLE_SIZE > file.size()) return -1;
  int last = -1;
  for (int s = 0; s < SLOT_COUNT; ++s) {
    if (get_u32(&file[at + 6 * static_cast<std::size_t>(s)]) == 0) continue;
    last = s;
    if (n-- == 0) return s;
  }
  return last;
}

// The record a pick addresses: bits 3 to 6 the table, bit 7 the first or
// the second occupied slot of it (any slot when it has none).
struct Picked {
  int table = 0;
  int slot = 0;
  DisplayNames names{};
  std::string table_number, slot_number;
};

inline Picked picked_record(std::uint8_t pick, const Bytes& file) {
  Picked p;
  p.table = (pick >> 3) & 0xF;
  p.slot = occupied_slot(file, p.table, pick >> 7);
  if (p.slot < 0) p.slot = (pick >> 3) % 37;
  p.names = record_display_names(p.table, p.slot);
  p.table_number = std::to_string(p.table);
  p.slot_number = std::to_string(p.slot);
  return p;
}

// Only the configuration file is there, and nothing was written to it: the
// memory file system counts every write, truncation and removal, so the
// bytes are the input's.
inline void require_untouched(test::MemoryFileSystem& fs) {
  require(fs.files.size() == 1);
  require(fs.writes[kPath] == 0);
}

}  // namespace kalvero::fuzz
