// The comparison of two files, in text. The other file is made from the
// input's file as the pick's bits 1 and 2 say: one byte changed, cut to half
// its size, the same bytes, or the changed copy compared the other way
// round; bit 0 compares only the picked record. Neither file is written,
// the report ends with its count, and its status says whether the files
// differ: two files of the same bytes never do.
#include "fuzz_support.h"

namespace kalvero::fuzz {

int fuzz_compare(const std::uint8_t* data, std::size_t size) {
  const Input in = split_input(data, size);
  Bytes file = in.file;
  Bytes other = in.file;
  const int how = (in.pick >> 1) & 3;
  if (how == 1) {
    other.resize(other.size() / 2);
  } else if (how != 2 && !other.empty()) {
    other[(std::size_t{in.pick} * 977) % other.size()] ^= 0x5A;
    if (how == 3) std::swap(file, other);
  }
  test::MemoryFileSystem fs;
  fs.files[kPath] = file;
  fs.files[kOther] = other;
  const Picked p = picked_record(in.pick, file);
  std::vector<const char*> args = {"/f", kOther};
  if ((in.pick & 1) != 0) args.insert(args.end(), {"/g", p.names.group, "/t", p.names.type});
  const Outcome o = run(fs, args);
  if (o.out.ends_with("No differences.\n")) require(o.status == 0);
  if (o.out.ends_with(" difference(s).\n")) require(o.status == 1 && how != 2);
  require(fs.files.size() == 2 && fs.files[kPath] == file && fs.files[kOther] == other);
  require(fs.writes[kPath] == 0 && fs.writes[kOther] == 0);
  return 0;
}

}  // namespace kalvero::fuzz

KALVERO_FUZZ_ENTRY(kalvero::fuzz::fuzz_compare)
