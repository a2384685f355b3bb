/*
 * Converts the file header, group tables and record headers between byte arrays and structs, field
 * by field at fixed offsets, so struct padding and host byte order play no part. Each decode and
 * encode pair must keep the same offsets. Decoding validates nothing: a wrong signature or CRC
 * comes through as read.
 */
#include "format/format.h"

#include <cstring>

namespace kalvero {

FileHeader FileHeader::decode(const Bytes& b) {
  FileHeader h;
  const std::uint8_t* p = b.data();
  h.signature = get_u16(p + 0);
  h.version = get_u16(p + 2);
  h.record_count = get_u32(p + 4);
  h.deleted_size = get_u32(p + 8);
  h.first_record = get_u32(p + 12);
  h.last_record = get_u32(p + 16);
  h.first_deleted = get_u32(p + 20);
  for (int t = 0; t < TABLE_COUNT; ++t) h.group_index[t] = get_u32(p + 24 + 4 * t);
  h.next_table_offset = get_u32(p + 88);
  // Kept because bytes 92 to 111 count towards the CRC: losing nonzero ones would change the sum
  // of a rewritten header.
  std::memcpy(h.unused.data(), p + 92, h.unused.size());
  h.crc = get_u32(p + 112);
  return h;
}

FileHeader::Bytes FileHeader::encode() const {
  Bytes b{};
  std::uint8_t* p = b.data();
  put_u16(p + 0, signature);
  put_u16(p + 2, version);
  put_u32(p + 4, record_count);
  put_u32(p + 8, deleted_size);
  put_u32(p + 12, first_record);
  put_u32(p + 16, last_record);
  put_u32(p + 20, first_deleted);
  for (int t = 0; t < TABLE_COUNT; ++t) put_u32(p + 24 + 4 * t, group_index[t]);
  put_u32(p + 88, next_table_offset);
  std::memcpy(p + 92, unused.data(), unused.size());
  put_u32(p + 112, crc);
  return b;
}

// Sums the encoded fields up to the stored crc at 112, so a stale crc has no effect on the result.
std::uint32_t FileHeader::compute_crc() const {
  const Bytes b = encode();
  return crc32_update(b.data(), HEADER_CRC_SPAN, 0);
}

GroupTable GroupTable::decode(const Bytes& b) {
  GroupTable t;
  const std::uint8_t* p = b.data();
  for (int s = 0; s < SLOT_COUNT; ++s) {
    // Slots are packed without padding: slot 127 has its offset at 762 and its length at 766,
    // ending where reserved starts.
    t.slots[s].offset = get_u32(p + 6 * s);
    t.slots[s].length = get_u16(p + 6 * s + 4);
  }
  t.reserved = get_u32(p + 768);
  t.crc = get_u32(p + 772);
  return t;
}

GroupTable::Bytes GroupTable::encode() const {
  Bytes b{};
  std::uint8_t* p = b.data();
  for (int s = 0; s < SLOT_COUNT; ++s) {
    put_u32(p + 6 * s, slots[s].offset);
    put_u16(p + 6 * s + 4, slots[s].length);
  }
  put_u32(p + 768, reserved);
  put_u32(p + 772, crc);
  return b;
}

std::uint32_t GroupTable::compute_crc() const {
  const Bytes b = encode();
  return crc32_update(b.data(), TABLE_CRC_SPAN, 0);
}

RecordHeader RecordHeader::decode(const Bytes& b) {
  RecordHeader r;
  const std::uint8_t* p = b.data();
  r.record_id = get_u32(p + 0);
  r.version = get_u16(p + 4);
  r.status = get_u16(p + 6);
  r.next = get_u32(p + 8);
  r.prev = get_u32(p + 12);
  r.crc = get_u32(p + 16);
  return r;
}

RecordHeader::Bytes RecordHeader::encode() const {
  Bytes b{};
  std::uint8_t* p = b.data();
  put_u32(p + 0, record_id);
  put_u16(p + 4, version);
  put_u16(p + 6, status);
  put_u32(p + 8, next);
  put_u32(p + 12, prev);
  // Covers the record's data, not these twenty bytes, so relinking next or prev leaves it valid.
  put_u32(p + 16, crc);
  return b;
}

}  // namespace kalvero
