#include <cstring>
#include <memory>
#include <vector>

#include "format/catalog.h"
#include "decode/dispatch.h"
#include "report/view.h"

namespace kalvero {

namespace {

constexpr const char* kRule =
    "================================================================================\n";
constexpr const char* kColumns =
    "  OFFSET   LENGTH   DESCRIPTION             VALUE\n"
    "  ______   ______   ___________             ____________________\n";
constexpr const char* kHeaderRecord = "HEADER RECORD\n";
constexpr const char* kDataRecord = "DATA RECORD\n";
constexpr const char* kTitle = "%s (%s)";
constexpr const char* kRecordId = "  %-7lu  4        Record ID               %lu  (0x%04x)\n";
constexpr const char* kVersion = "  %-7lu  2        Version                 %u\n";
constexpr const char* kStatus = "  %-7lu  2        Status                  %u\n";
constexpr const char* kNext = "  %-7lu  4        Next Record             %lu\n";
constexpr const char* kPrev = "  %-7lu  4        Prev Record             %lu\n";
constexpr const char* kCrc = "  %-7lu  4        CRC                     %lu\n";

// Offsets of 2^31 or more are no usable positions: nothing is read there.
std::size_t read_record_bytes(File* handle, std::uint32_t offset, std::uint64_t skip, void* buffer,
                              std::size_t size) {
  if (as_signed(offset) < 0) return 0;
  return read_at(handle, static_cast<std::uint64_t>(offset) + skip, buffer, size);
}

void print_record_header_block(ViewContext& view, const IndexEntry& e) {
  Output& out = view.out;
  RecordHeader::Bytes bytes{};  // header bytes that cannot be read show as 0
  read_record_bytes(view.handle, e.offset, 0, bytes.data(), bytes.size());
  const RecordHeader h = RecordHeader::decode(bytes);

  const DisplayNames names = record_display_names(e.table, e.slot);
  char title[128];
  const int n = std::snprintf(title, sizeof title, kTitle, names.group, names.type);
  const int pad = n < 78 ? (78 - n) / 2 : 0;
  out.write("\n");
  out.write(kRule);
  out.printf("%*s%s\n", pad, "", title);
  out.write(kRule);
  out.write(kHeaderRecord);
  out.write(kColumns);
  const std::uint32_t at = e.offset;
  out.printf(kRecordId, static_cast<unsigned long>(at), static_cast<unsigned long>(h.record_id),
             static_cast<unsigned>(h.record_id & 0xFFFF));
  out.printf(kVersion, static_cast<unsigned long>(at + 4), static_cast<unsigned>(h.version));
  out.printf(kStatus, static_cast<unsigned long>(at + 6), static_cast<unsigned>(h.status));
  out.printf(kNext, static_cast<unsigned long>(at + 8), static_cast<unsigned long>(h.next));
  out.printf(kPrev, static_cast<unsigned long>(at + 12), static_cast<unsigned long>(h.prev));
  out.printf(kCrc, static_cast<unsigned long>(at + 16), static_cast<unsigned long>(h.crc));
  out.write(kRule);
  out.write(kDataRecord);
}

void dump_one(ViewContext& view, const IndexEntry& e, std::vector<std::uint8_t>& data) {
  Output& out = view.out;
  print_record_header_block(view, e);
  std::uint32_t offset = e.offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  out.write(kColumns);
  // The decoder sees only the data bytes that could be read.
  const std::size_t got = read_record_bytes(view.handle, e.offset, RECORD_HEADER_SIZE, data.data(), e.length);
  const DecoderChoice decoder = choose_decoder(e.table, e.slot);
  const auto length = static_cast<std::uint32_t>(got);
  // The decoder gets a block of exactly the bytes read, so a read past them
  // is a read past the block, which the sanitizers catch.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[got == 0 ? 1 : got]);
  std::memcpy(exact.get(), data.data(), got);
  if (decoder.plain != nullptr) decoder.plain(out, exact.get(), length, offset);
  if (decoder.view != nullptr) decoder.view(out, exact.get(), length, e.table, offset);
  out.write(kRule);
  out.write("\f");
}

}  // namespace

bool dump_records(ViewContext& view, bool full_dump, int table, int slot) {
  bool shown = false;
  std::vector<std::uint8_t> data(0x10000);
  for (const IndexEntry& e : view.index) {
    if (!full_dump && !(e.table == table && e.slot == slot)) continue;
    shown = true;
    dump_one(view, e, data);
  }
  return shown;
}

}  // namespace kalvero
