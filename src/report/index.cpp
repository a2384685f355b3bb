#include <utility>

#include "format/catalog.h"
#include "report/view.h"

namespace kalvero {

namespace {

// Group table sections of the structure report.
constexpr const char* kTableHeadingPaired = "%s Record / %s Record\n";
constexpr const char* kTableHeadingSingle = "%s Record Information\n";
constexpr const char* kTableLength = "  %s Record Length: %ld\n";
constexpr const char* kSlotHeading =
    "    Pos     Len   Type                                  Offset  Length\n"
    "    ______  ____  ____________________________________  ______  ______\n";
constexpr const char* kSlotLine = "    %-5lu   4+2   %-36s  %-6lu  %d\n";
constexpr const char* kReservedLine = "    %-5lu   4     Reserved                              %ld\n";
constexpr const char* kCrcLine = "    %-5lu   4     CRC Value                             %lu\n";
constexpr const char* kTableEnd = "    ___\n    %d\n\f";

}  // namespace

std::size_t read_at(File* handle, std::uint64_t position, void* buffer, std::size_t size) {
  if (handle == nullptr) return 0;
  if (!handle->seek(static_cast<std::int64_t>(position))) return 0;
  return handle->read(buffer, size);
}

// The distance from a table to the next one named in the header; the last
// table runs to the first record.
static std::int32_t table_length(const FileHeader& h, int table) {
  const std::uint32_t end = table == TABLE_COUNT - 1 ? h.first_record : h.group_index[table + 1];
  return as_signed(end - h.group_index[table]);
}

void build_record_index(ViewContext& view, bool print) {
  Output& out = view.out;
  const FileHeader& h = view.store.header_cache;
  view.index.clear();
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t at = h.group_index[t];
    if (print) {
      if (t >= 1 && t <= 6) {
        out.printf(kTableHeadingPaired, group_names[t], group_names[15 + t]);
      } else {
        out.printf(kTableHeadingSingle, group_names[t]);
      }
      out.printf(kTableLength, group_names[t], static_cast<long>(table_length(h, t)));
    }
    if (as_signed(at) <= 0) {
      // The header names no table here.
      if (print) out.write("\f");
      continue;
    }
    GroupTable::Bytes bytes{};
    const std::size_t got = read_at(view.handle, at, bytes.data(), bytes.size());
    const GroupTable table = GroupTable::decode(bytes);
    if (print) out.write(kSlotHeading);
    for (int s = 0; s < SLOT_COUNT; ++s) {
      // Only slots read in full are trusted.
      if (static_cast<std::size_t>(6 * s + 6) > got) break;
      const TypeSlot& slot = table.slots[s];
      if (slot.offset != 0) {
        view.index.push_back({slot.offset, slot.length, static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(s)});
      }
      if (print) {
        out.printf(kSlotLine, static_cast<unsigned long>(at + 6u * static_cast<unsigned>(s)), slot_name(t, s),
                   static_cast<unsigned long>(slot.offset), static_cast<int>(static_cast<std::int16_t>(slot.length)));
      }
    }
    if (print) {
      if (got >= 772) {
        out.printf(kReservedLine, static_cast<unsigned long>(at + 768u),
                   static_cast<long>(as_signed(table.reserved)));
      }
      if (got >= 776) out.printf(kCrcLine, static_cast<unsigned long>(at + 772u), static_cast<unsigned long>(table.crc));
      out.printf(kTableEnd, 776);
    }
  }
}

void sort_record_index(RecordIndex& index) {
  for (std::size_t i = 0; i < index.size(); ++i) {
    for (std::size_t j = i + 1; j < index.size(); ++j) {
      if (as_signed(index[j].offset) < as_signed(index[i].offset)) std::swap(index[i], index[j]);
    }
  }
}

}  // namespace kalvero
