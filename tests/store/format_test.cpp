// The on-disk structures: the CRC variant, the exact byte offsets of every
// field of the header, the group table and the record header, and the
// table/slot bits of a record identifier.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/format.h"

namespace kalvero {
namespace {

std::uint32_t crc_of(const std::string& s, std::uint32_t start = 0) {
  return crc32_update(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), start);
}

// Little-endian reads written out here, so the expectations do not lean on
// the helpers under test.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} + (std::uint32_t{p[1]} << 8) + (std::uint32_t{p[2]} << 16) +
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] + (p[1] << 8)); }

struct CrcCase {
  const char* name;
  std::string data;
  std::uint32_t expected;
};

class Crc32CheckValues : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc32CheckValues, FromStartValueZero) {
  EXPECT_EQ(crc_of(GetParam().data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Store, Crc32CheckValues,
    ::testing::Values(CrcCase{"Digits", "123456789", 0x2DFD2D88u}, CrcCase{"Abc", "abc", 0xCA6598D0u},
                      CrcCase{"OneZero", std::string(1, '\0'), 0u},
                      CrcCase{"TableOfZeros", std::string(GROUP_TABLE_SIZE, '\0'), 0u},
                      CrcCase{"Empty", "", 0u}),
    [](const ::testing::TestParamInfo<CrcCase>& i) { return std::string(i.param.name); });

TEST(StoreCrc32, ContinuesFromTheCallersStartValue) {
  // Split anywhere, the second call picks up the first call's value.
  for (std::size_t cut = 0; cut <= 9; ++cut) {
    SCOPED_TRACE(cut);
    const std::string s = "123456789";
    EXPECT_EQ(crc_of(s.substr(cut), crc_of(s.substr(0, cut))), 0x2DFD2D88u);
  }
  // With nothing to add the start value comes back unchanged.
  EXPECT_EQ(crc32_update(nullptr, 0, 0x12345678u), 0x12345678u);
}

// The table-driven and folding methods against the byte-at-a-time one: every
// length up to past several 512-byte blocks of the wide method, every
// alignment of the start, a start value that is not zero, and a block of a
// few megabytes.
TEST(StoreCrc32, EveryMethodGivesTheBytewiseValue) {
  std::vector<std::uint8_t> bytes(3u << 20);
  std::uint32_t seed = 12345;
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  const bool folds = crc32_method::folded_available();
  const bool wide = crc32_method::wide_available();
  for (std::size_t align = 0; align < 8; ++align) {
    for (std::size_t n = 0; n <= 2400; ++n) {
      SCOPED_TRACE(testing::Message() << "alignment " << align << ", length " << n);
      const std::uint8_t* p = bytes.data() + align;
      const std::uint32_t expected = crc32_method::bytewise(p, n, 0x9E3779B9u);
      ASSERT_EQ(crc32_method::sliced(p, n, 0x9E3779B9u), expected);
      ASSERT_EQ(crc32_update(p, n, 0x9E3779B9u), expected);
      if (folds) {
        ASSERT_EQ(crc32_method::folded(p, n, 0x9E3779B9u), expected);
      }
      if (wide) {
        ASSERT_EQ(crc32_method::wide(p, n, 0x9E3779B9u), expected);
      }
    }
  }
  const std::uint32_t whole = crc32_method::bytewise(bytes.data() + 1, bytes.size() - 1, 0);
  EXPECT_EQ(crc32_method::sliced(bytes.data() + 1, bytes.size() - 1, 0), whole);
  EXPECT_EQ(crc32_update(bytes.data() + 1, bytes.size() - 1, 0), whole);
  if (folds) {
    EXPECT_EQ(crc32_method::folded(bytes.data() + 1, bytes.size() - 1, 0), whole);
  }
  if (wide) {
    EXPECT_EQ(crc32_method::wide(bytes.data() + 1, bytes.size() - 1, 0), whole);
  }
}

TEST(StoreCrc32, IsTheCommonCrc32WithoutItsTwoInversions) {
  // The common CRC-32 of "123456789" is 0xCBF43926: it starts from
  // 0xFFFFFFFF and inverts the result.
  EXPECT_EQ(~crc_of("123456789", 0xFFFFFFFFu), 0xCBF43926u);
  EXPECT_EQ(~crc_of("abc", 0xFFFFFFFFu), 0x352441C2u);
}

// A buffer whose byte i is (i * 7 + 3) mod 256: every field reads a value
// that tells where it came from.
template <std::size_t N>
std::array<std::uint8_t, N> pattern() {
  std::array<std::uint8_t, N> b{};
  for (std::size_t i = 0; i < N; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

TEST(StoreFileHeader, FieldsSitAtTheirOffsetsLittleEndian) {
  const FileHeader::Bytes b = pattern<FILE_HEADER_SIZE>();
  const FileHeader h = FileHeader::decode(b);
  EXPECT_EQ(h.signature, le16(&b[0]));
  EXPECT_EQ(h.version, le16(&b[2]));
  EXPECT_EQ(h.record_count, le32(&b[4]));
  EXPECT_EQ(h.deleted_size, le32(&b[8]));
  EXPECT_EQ(h.first_record, le32(&b[12]));
  EXPECT_EQ(h.last_record, le32(&b[16]));
  EXPECT_EQ(h.first_deleted, le32(&b[20]));
  for (int t = 0; t < TABLE_COUNT; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(h.group_index[t], le32(&b[24 + 4 * t]));
  }
  EXPECT_EQ(h.next_table_offset, le32(&b[88]));
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(h.unused[i], b[92 + i]) << i;
  EXPECT_EQ(h.crc, le32(&b[112]));
  EXPECT_EQ(FileHeader::decode(b).encode(), b);
}

TEST(StoreFileHeader, SignatureIsTheCharactersFC) {
  FileHeader h;
  h.signature = FILE_SIGNATURE;
  h.version = FILE_VERSION;
  const FileHeader::Bytes b = h.encode();
  EXPECT_EQ(b[0], 'F');
  EXPECT_EQ(b[1], 'C');
  EXPECT_EQ(b[2], 0xD2);  // 2002 = 0x07D2
  EXPECT_EQ(b[3], 0x07);
}

TEST(StoreFileHeader, CrcCoversBytes0To111Only) {
  FileHeader h = FileHeader::decode(pattern<FILE_HEADER_SIZE>());
  const FileHeader::Bytes b = h.encode();
  EXPECT_EQ(h.compute_crc(), crc32_update(b.data(), 112, 0));
  // The stored CRC itself is not covered; the last reserved byte (111) is.
  const std::uint32_t before = h.compute_crc();
  h.crc ^= 0xFFFFFFFFu;
  EXPECT_EQ(h.compute_crc(), before);
  h.unused[19] ^= 0x01;
  EXPECT_NE(h.compute_crc(), before);
}

TEST(StoreGroupTable, SlotsReservedAndCrcSitAtTheirOffsets) {
  const GroupTable::Bytes b = pattern<GROUP_TABLE_SIZE>();
  const GroupTable t = GroupTable::decode(b);
  for (int s : {0, 1, 2, 64, 126, 127}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(t.slots[s].offset, le32(&b[6 * s]));
    EXPECT_EQ(t.slots[s].length, le16(&b[6 * s + 4]));
  }
  EXPECT_EQ(t.reserved, le32(&b[768]));
  EXPECT_EQ(t.crc, le32(&b[772]));
  EXPECT_EQ(GroupTable::decode(b).encode(), b);
}

TEST(StoreGroupTable, CrcCoversBytes0To771Only) {
  GroupTable t = GroupTable::decode(pattern<GROUP_TABLE_SIZE>());
  const GroupTable::Bytes b = t.encode();
  EXPECT_EQ(t.compute_crc(), crc32_update(b.data(), 772, 0));
  const std::uint32_t before = t.compute_crc();
  t.crc ^= 0xFFFFFFFFu;
  EXPECT_EQ(t.compute_crc(), before);
  t.reserved ^= 0x80000000u;  // byte 771
  EXPECT_NE(t.compute_crc(), before);
}

TEST(StoreGroupTable, AllZeroTableIsValidAndEmpty) {
  const GroupTable t = GroupTable::decode(GroupTable::Bytes{});
  EXPECT_EQ(t.crc, 0u);
  EXPECT_EQ(t.compute_crc(), t.crc);
  EXPECT_EQ(GroupTable{}.encode(), GroupTable::Bytes{});
}

TEST(StoreRecordHeader, FieldsSitAtTheirOffsets) {
  const RecordHeader::Bytes b = pattern<RECORD_HEADER_SIZE>();
  const RecordHeader r = RecordHeader::decode(b);
  EXPECT_EQ(r.record_id, le32(&b[0]));
  EXPECT_EQ(r.version, le16(&b[4]));
  EXPECT_EQ(r.status, le16(&b[6]));
  EXPECT_EQ(r.next, le32(&b[8]));
  EXPECT_EQ(r.prev, le32(&b[12]));
  EXPECT_EQ(r.crc, le32(&b[16]));
  EXPECT_EQ(RecordHeader::decode(b).encode(), b);
}

struct IdCase {
  const char* name;
  RecordId id;
  int table;
  int slot;
};

class RecordIdBits : public ::testing::TestWithParam<IdCase> {};

TEST_P(RecordIdBits, TableAndSlot) {
  EXPECT_EQ(record_id_table(GetParam().id), GetParam().table);
  EXPECT_EQ(record_id_slot(GetParam().id), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(
    Store, RecordIdBits,
    ::testing::Values(IdCase{"OptionsFont", 0, 0, 0}, IdCase{"MailboxSlot1", 4096 + 1, 1, 1},
                      IdCase{"Table1Slot8", 0x1008, 1, 8}, IdCase{"LastSlotOfTable1", 4096 + 127, 1, 127},
                      // One past the last slot: the slot reads 128, which no table has.
                      IdCase{"SlotPastTheEnd", 4096 + 128, 1, 128}, IdCase{"Table15Slot255", 0xF0FF, 15, 255},
                      IdCase{"Bits8To11Ignored", 0x0F05, 0, 5}, IdCase{"HighHalfIgnored", 0xABCD1005u, 1, 5}),
    [](const ::testing::TestParamInfo<IdCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kalvero
