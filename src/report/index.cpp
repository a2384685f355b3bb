#include <algorithm>
#include <utility>

#include "decode/headers.h"
#include "report/view.h"

namespace kalvero {

void build_record_index(ViewContext& view, bool print) {
  const FileHeader& h = view.store.header();
  view.index.clear();
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t at = h.group_index[t];
    // A header entry of 0 or below names no table.
    const bool present = as_signed(at) > 0;
    const TableRead read = read_table(view.handle, at);
    for (int s = 0; s < SLOT_COUNT; ++s) {
      // Only slots read in full are trusted.
      if (!read.slot_read(s)) break;
      const TypeSlot& slot = read.table.slots[s];
      if (slot.offset != 0) {
        const std::uint64_t end = std::uint64_t{slot.offset} + RECORD_HEADER_SIZE + slot.length;
        view.index.push_back({slot.offset, slot.length, static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(s),
                              end > view.file_size});
      }
    }
    if (print) {
      TableSection section{t, at, table_length(view.store.header_bytes(), t), present,
                           std::span<const std::uint8_t>(read.bytes.data(), read.got), std::nullopt, SLOT_COUNT};
      // Whether the table lies inside the file is a matter of the file's
      // size, not of what the read returned.
      if (present && std::uint64_t{at} + GROUP_TABLE_SIZE > view.file_size) {
        section.file_ends = view.file_size;
        const std::uint64_t inside = view.file_size > at ? view.file_size - at : 0;
        section.slots_inside = static_cast<int>(std::min<std::uint64_t>(inside / SLOT_SIZE, SLOT_COUNT));
        section.past_end = at >= view.file_size;
      }
      view.printer.table_section(section);
    }
  }
}

void sort_record_index(RecordIndex& index) {
  // Records at distinct offsets have one order, which any sort finds. Only
  // where two slots name the same offset does the order of the exchanges
  // below decide which comes first, so only there are they made.
  const auto before = [](const IndexEntry& a, const IndexEntry& b) { return as_signed(a.offset) < as_signed(b.offset); };
  RecordIndex sorted = index;
  std::sort(sorted.begin(), sorted.end(), before);
  if (std::adjacent_find(sorted.begin(), sorted.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.offset == b.offset;
      }) == sorted.end()) {
    index = std::move(sorted);
    return;
  }
  for (std::size_t i = 0; i < index.size(); ++i) {
    for (std::size_t j = i + 1; j < index.size(); ++j) {
      if (as_signed(index[j].offset) < as_signed(index[i].offset)) std::swap(index[i], index[j]);
    }
  }
}

}  // namespace kalvero
