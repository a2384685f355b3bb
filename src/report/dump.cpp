#include <algorithm>
#include <optional>

#include "decode/dispatch.h"
#include "report/view.h"

namespace kalvero {

namespace {

void dump_one(ViewContext& view, const IndexEntry& e) {
  if (e.offset >= view.file_size) {
    view.printer.record_past_end(e, view.file_size);
    return;
  }
  // Header bytes that cannot be read show as 0; the decoder sees only the
  // data bytes that could be read, in a block of exactly that size.
  const RecordRead read = read_record(view.handle, e.offset, e.length);
  // Where the record lies against the end of the file, from the file's size.
  const std::uint64_t start = std::uint64_t{e.offset} + RECORD_HEADER_SIZE;
  std::optional<std::uint64_t> header_cut;
  if (start > view.file_size) header_cut = view.file_size;
  view.printer.record_begin(e, read.header_bytes, header_cut);
  std::uint32_t offset = e.offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  decode_record(view.printer.field_sink(), e.table, e.slot, read.data.get(), read.data_size, offset);
  if (e.length > 0 && start + e.length > view.file_size) {
    const std::uint64_t inside = view.file_size > start ? std::min<std::uint64_t>(view.file_size - start, e.length) : 0;
    view.printer.record_data_cut(view.file_size, inside, e.length);
  }
  view.printer.record_end();
}

}  // namespace

bool dump_records(ViewContext& view, bool full_dump, int table, int slot) {
  bool shown = false;
  for (const IndexEntry& e : view.index) {
    if (!full_dump && !(e.table == table && e.slot == slot)) continue;
    shown = true;
    dump_one(view, e);
  }
  view.printer.records_end();
  return shown;
}

}  // namespace kalvero
