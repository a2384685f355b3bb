// The views: the listing, the full dump and one record, in text. The pick's
// low two bits choose the view: /l (with bit 2 set, /l with /g and /t of
// the picked record), /s, /s of the picked record by its names, /s of the
// picked table and slot by their numbers. A view leaves the file as it was
// and ends as its report ends.
#include "fuzz_support.h"

namespace kalvero::fuzz {

int fuzz_view(const std::uint8_t* data, std::size_t size) {
  Input in = split_input(data, size);
  test::MemoryFileSystem fs;
  const Bytes& file = fs.files[kPath] = std::move(in.file);
  const Picked p = picked_record(in.pick, file);
  switch (in.pick & 3) {
    case 0:
      if ((in.pick & 4) != 0) {
        run(fs, {"/l", "/g", p.names.group, "/t", p.names.type});
      } else {
        run(fs, {"/l"});
      }
      break;
    case 1:
      run(fs, {"/s"});
      break;
    case 2:
      run(fs, {"/s", "/g", p.names.group, "/t", p.names.type});
      break;
    default:
      run(fs, {"/s", "/g", p.table_number.c_str(), "/t", p.slot_number.c_str()});
      break;
  }
  require_untouched(fs);
  return 0;
}

}  // namespace kalvero::fuzz

KALVERO_FUZZ_ENTRY(kalvero::fuzz::fuzz_view)
