// Takes arbitrary bytes as a configuration file and runs the whole program on
// it in-process: the listing, the full dump, selections of present and
// absent records, and a deletion on a private copy; the listing, the full
// dump, a selection, the check and the deletion also with /j, whose document
// must parse and end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"

namespace {

const char* const kPath = "/mem/dorvel.cfg";

int run(kalvero::test::MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  kalvero::StringSink out, err;
  return kalvero::run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
}

// Runs with /j; a document that does not parse, or is cut short, stops the
// fuzzer here.
void run_json(kalvero::test::MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "/j");
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  kalvero::StringSink out, err;
  const int status = kalvero::run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
  kalvero::test::Json result;
  const std::string problem = kalvero::test::json_document_problem(out.text, &result);
  if (!problem.empty()) {
    std::fprintf(stderr, "the document of /j %s %s\n", args[2], problem.c_str());
    std::abort();
  }
  if (result["exit"] != status) {
    std::fprintf(stderr, "the document of /j %s names another exit status than %d\n", args[2], status);
    std::abort();
  }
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
  run_json(fs, {"/l"});
  run_json(fs, {"/s"});
  run_json(fs, {"/s", "/g", "Mailbox", "/t", "Content Column Info"});
  run_json(fs, {"/c"});
  // Only /d may write, and it works on this private copy.
  run(fs, {"/d", "/g", "Options", "/t", "Font"});
  run(fs, {"/d", "/g", "Rules", "/t", "Generic Window Position"});
  run_json(fs, {"/d", "/g", "Mailbox", "/t", "Content Column Info"});
  run(fs, {"/s"});
  return 0;
}
