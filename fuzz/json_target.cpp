// The documents of /j, the one target that parses JSON. The pick's low
// three bits choose the run: /l, /s, /s of the picked record by its names,
// /c, /f against a copy with one byte changed, /d of the picked record (its
// dry run first), /s
// of the picked table and slot by their numbers, /l with /g and /t. Every
// document parses, is one line, begins with the schema and ends with a
// result whose exit status is the run's; a run that is not a deletion
// leaves the file as it was, and a deletion keeps the file's size and
// changes nothing when it fails; its dry run writes nothing and ends with
// the deletion's status.
#include "fuzz_support.h"
#include "support/json_doc.h"

namespace kalvero::fuzz {
namespace {

int run_json(test::MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "/j");
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  StringSink out, err;
  const int status = run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
  require(test::valid_utf8(out.text) && test::valid_utf8(err.text));
  test::Json result;
  const std::string problem = test::json_document_problem(out.text, &result);
  if (!problem.empty()) {
    std::fprintf(stderr, "the document of /j %s %s\n", args[2], problem.c_str());
    std::abort();
  }
  if (result["exit"] != status) {
    std::fprintf(stderr, "the document of /j %s names another exit status than %d\n", args[2], status);
    std::abort();
  }
  return status;
}

}  // namespace

int fuzz_json(const std::uint8_t* data, std::size_t size) {
  Input in = split_input(data, size);
  test::MemoryFileSystem fs;
  const Bytes& file = fs.files[kPath] = std::move(in.file);
  const Picked p = picked_record(in.pick, file);
  switch (in.pick & 7) {
    case 0:
      run_json(fs, {"/l"});
      break;
    case 1:
      run_json(fs, {"/s"});
      break;
    case 2:
      run_json(fs, {"/s", "/g", p.names.group, "/t", p.names.type});
      break;
    case 3:
      run_json(fs, {"/c"});
      break;
    case 4: {
      Bytes other = file;
      if (!other.empty()) other[(std::size_t{in.pick} * 977) % other.size()] ^= 0x5A;
      fs.files[kOther] = other;
      run_json(fs, {"/f", kOther});
      require(fs.files[kOther] == other);
      fs.files.erase(kOther);
      break;
    }
    case 5: {
      // Its dry run writes nothing and ends as the deletion then does.
      const int dry_run = run_json(fs, {"/n", "/d", "/g", p.names.group, "/t", p.names.type});
      require_untouched(fs);
      // A deletion that fails leaves the file as it was; none changes its size.
      const Bytes before = file;
      const int status = run_json(fs, {"/d", "/g", p.names.group, "/t", p.names.type});
      require(status == dry_run);
      require(fs.files.size() == 1 && fs.files[kPath].size() == before.size());
      if (status != 0) require(fs.files[kPath] == before);
      return 0;
    }
    case 6:
      run_json(fs, {"/s", "/g", p.table_number.c_str(), "/t", p.slot_number.c_str()});
      break;
    default:
      run_json(fs, {"/l", "/g", p.names.group, "/t", p.names.type});
      break;
  }
  require_untouched(fs);
  return 0;
}

}  // namespace kalvero::fuzz

KALVERO_FUZZ_ENTRY(kalvero::fuzz::fuzz_json)
