// The check: /c reads the whole file, never writes it, ends with its count,
// and ends with status 0 exactly when it found no problem. The pick is not
// read.
#include "fuzz_support.h"

namespace kalvero::fuzz {

int fuzz_check(const std::uint8_t* data, std::size_t size) {
  Input in = split_input(data, size);
  test::MemoryFileSystem fs;
  fs.files[kPath] = std::move(in.file);
  const Outcome o = run(fs, {"/c"});
  require((o.status == 0) == o.out.ends_with("No problems found.\n"));
  require_untouched(fs);
  return 0;
}

}  // namespace kalvero::fuzz

KALVERO_FUZZ_ENTRY(kalvero::fuzz::fuzz_check)
