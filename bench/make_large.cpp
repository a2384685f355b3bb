// Writes a large configuration file for the benchmark: every slot of all 16
// tables holds a record of the given data length, shaped like its type (font
// entries, control lists, column entries), linked into one chain.
//   make_large <output path> <data length, 1 to 65535>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/format.h"

using namespace kalvero;

namespace {

// Nothing checks the bounds here, so callers must keep `at` + 2 within the vector.
void put16(std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t v) { put_u16(d.data() + at, v); }

// Only whole 50-byte entries are filled: with n = 120 they start at 0 and 50, and bytes 100 to 119
// stay zero. Below 50 the whole record is zero.
std::vector<std::uint8_t> font_entries(std::size_t n) {
  std::vector<std::uint8_t> d(n, 0);
  static const char* const faces[] = {"Arial", "Courier New", "Times New Roman", "MS Sans Serif"};
  for (std::size_t e = 0; e + 50 <= n; e += 50) {
    put16(d, e + 0, static_cast<std::uint16_t>(-13));
    put16(d, e + 8, (e / 50) % 2 ? 700 : 400);
    d[e + 13] = 0;
    d[e + 14] = 3;
    d[e + 15] = 2;
    d[e + 16] = 1;
    d[e + 17] = 0x22;
    const char* face = faces[(e / 50) % 4];
    // The terminator is not copied; the zero fill supplies it. The longest name has 15 characters,
    // so it stays inside the 32 bytes left in the entry.
    std::memcpy(d.data() + e + 18, face, std::strlen(face));
  }
  return d;
}

std::vector<std::uint8_t> control_list(std::size_t n) {
  std::vector<std::uint8_t> d(n, 0);
  std::size_t count = n >= 2 ? (n - 2) / 8 : 0;
  // For n = 65535 the division gives 8191; capped at 4095, the length word holds 32760 and the
  // bytes from 32762 on stay zero.
  if (count > 4095) count = 4095;  // the table length is a 16-bit word
  if (n >= 2) put16(d, 0, static_cast<std::uint16_t>(count * 8));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 2 + 8 * i;
    d[e] = 0x80;
    put16(d, e + 2, static_cast<std::uint16_t>(100 + i % 206));
    put16(d, e + 6, static_cast<std::uint16_t>(i));
  }
  return d;
}

std::vector<std::uint8_t> column_entries(std::size_t n) {
  std::vector<std::uint8_t> d(n, 0);
  static const char* const titles[] = {"From", "Date", "Size", "Subject", "Name"};
  for (std::size_t e = 0; e + 50 <= n; e += 50) {
    const auto i = static_cast<std::uint16_t>(e / 50);
    // Entries adjoin, 0 to 79 and then 80 to 159. The cast keeps the low 16 bits, so entry 820
    // stores 64 for 65600.
    put16(d, e + 0, static_cast<std::uint16_t>(i * 80));
    put16(d, e + 2, static_cast<std::uint16_t>(i * 80 + 79));
    put16(d, e + 6, 18);
    d[e + 8] = static_cast<std::uint8_t>(11 + i % 5);
    put_u32(d.data() + e + 10, 1000u + i);
    const char* title = titles[i % 5];
    std::memcpy(d.data() + e + 18, title, std::strlen(title));
  }
  return d;
}

// Slots of table 0 never reach the column test; those without a shape of their own take the byte
// pattern below, as do the remaining slots of other tables. For slot 5 it runs 5, 36, 67, modulo
// 256.
std::vector<std::uint8_t> record_data(int table, int slot, std::size_t n) {
  if (table == 0) {
    if (slot == 0) return font_entries(n);
    if ((slot >= 6 && slot <= 23) || slot == 32) return control_list(n);
  } else if ((slot & 7) == 2 || (slot & 7) == 3) {
    return column_entries(n);
  }
  std::vector<std::uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(i * 31 + slot);
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_large <output path> <data length>\n");
    return 2;
  }
  const long length = std::atol(argv[2]);
  // The upper bound keeps the length within the 16-bit field of a slot. Text that is not a number
  // reads as 0 and is refused here too.
  if (length < 1 || length > 65535) {
    std::fprintf(stderr, "make_large: the data length must be 1 to 65535\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // Equal record sizes let every offset be computed up front, so the file is written front to back
  // without seeking.
  const auto record_size = static_cast<std::uint32_t>(RECORD_HEADER_SIZE + static_cast<std::size_t>(length));
  const std::uint32_t first = FILE_HEADER_SIZE + TABLE_COUNT * GROUP_TABLE_SIZE;
  const std::uint32_t count = TABLE_COUNT * SLOT_COUNT;

  FileHeader h;
  h.signature = FILE_SIGNATURE;
  h.version = FILE_VERSION;
  h.record_count = count;
  h.first_record = first;
  h.last_record = first + (count - 1) * record_size;
  for (int t = 0; t < TABLE_COUNT; ++t) h.group_index[t] = FILE_HEADER_SIZE + static_cast<std::uint32_t>(t) * GROUP_TABLE_SIZE;
  h.crc = h.compute_crc();
  const FileHeader::Bytes hb = h.encode();
  std::fwrite(hb.data(), 1, hb.size(), out);

  for (int t = 0; t < TABLE_COUNT; ++t) {
    GroupTable g;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      // This numbering must match the division and remainder in the record loop below, or slots
      // would point at other records.
      const auto index = static_cast<std::uint32_t>(t * SLOT_COUNT + s);
      g.slots[s] = {first + index * record_size, static_cast<std::uint16_t>(length)};
    }
    g.crc = g.compute_crc();
    const GroupTable::Bytes gb = g.encode();
    std::fwrite(gb.data(), 1, gb.size(), out);
  }

  for (std::uint32_t index = 0; index < count; ++index) {
    const int t = static_cast<int>(index / SLOT_COUNT), s = static_cast<int>(index % SLOT_COUNT);
    const std::vector<std::uint8_t> data = record_data(t, s, static_cast<std::size_t>(length));
    RecordHeader r;
    r.record_id = make_record_id(t, s);
    r.version = 1;
    // Offset 0 marks either end of the chain; no record can start there, since the header does.
    r.next = index + 1 < count ? first + (index + 1) * record_size : 0;
    r.prev = index > 0 ? first + (index - 1) * record_size : 0;
    r.crc = crc32_update(data.data(), data.size(), 0);
    const RecordHeader::Bytes rb = r.encode();
    std::fwrite(rb.data(), 1, rb.size(), out);
    std::fwrite(data.data(), 1, data.size(), out);
  }
  // Closing flushes buffered bytes, so a write error can first show here.
  return std::fclose(out) == 0 ? 0 : 1;
}
