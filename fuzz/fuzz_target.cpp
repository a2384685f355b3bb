// Takes arbitrary bytes as a configuration file and runs the whole program on
// it in-process: the listing, the full dump, selections of present and
// absent records, and a deletion on a private copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/memory_fs.h"

namespace {

const char* const kPath = "/mem/dorvel.cfg";

int run(kalvero::test::MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  kalvero::StringSink out, err;
  return kalvero::run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvero::test::MemoryFileSystem fs;
  fs.files[kPath].assign(data, data + size);
  run(fs, {"/l"});
  run(fs, {"/s"});
  run(fs, {"/s", "/g", "Options", "/t", "Font"});
  run(fs, {"/s", "/g", "Options", "/t", "Printer Device Mode"});
  run(fs, {"/s", "/g", "Mailbox", "/t", "Content Column Info"});
  run(fs, {"/s", "/g", "Mobile Mailbox", "/t", "Generic Pane Info"});
  run(fs, {"/s", "/g", "List", "/t", "Fake Search Collapsed Row"});
  run(fs, {"/c"});
  // Only /d may write, and it works on this private copy.
  run(fs, {"/d", "/g", "Options", "/t", "Font"});
  run(fs, {"/d", "/g", "Rules", "/t", "Generic Window Position"});
  run(fs, {"/s"});
  return 0;
}
