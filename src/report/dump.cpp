#include <algorithm>
#include <cstring>
#include <optional>
#include <memory>
#include <utility>

#include "decode/dispatch.h"
#include "report/view.h"

namespace kalvero {

namespace {

// Offsets of 2^31 or more are no usable positions: nothing is read there.
std::size_t read_record_bytes(File* handle, std::uint32_t offset, std::uint64_t skip, void* buffer,
                              std::size_t size) {
  if (as_signed(offset) < 0) return 0;
  return read_at(handle, static_cast<std::uint64_t>(offset) + skip, buffer, size);
}

void dump_one(ViewContext& view, const IndexEntry& e) {
  RecordHeader header;  // header bytes that cannot be read show as 0
  read_record_header_at(view.handle, e.offset, &header);
  // Where the record lies against the end of the file, from the file's size.
  const std::uint64_t start = std::uint64_t{e.offset} + RECORD_HEADER_SIZE;
  std::optional<std::uint64_t> header_cut;
  if (start > view.file_size) header_cut = view.file_size;
  view.printer.record_begin(e, header, header_cut);
  std::uint32_t offset = e.offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  // The decoder sees only the data bytes that could be read, in a block of
  // exactly that size, so a read past them is a read past the block, which
  // the sanitizers catch. A short read is copied into a block of its size.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[e.length == 0 ? 1 : e.length]);
  const std::size_t got = read_record_bytes(view.handle, e.offset, RECORD_HEADER_SIZE, exact.get(), e.length);
  if (got < e.length) {
    std::unique_ptr<std::uint8_t[]> shorter(new std::uint8_t[got == 0 ? 1 : got]);
    std::memcpy(shorter.get(), exact.get(), got);
    exact = std::move(shorter);
  }
  decode_record(view.printer.field_sink(), e.table, e.slot, exact.get(), static_cast<std::uint32_t>(got), offset);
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
