// The damaged images of the repair's cases, one builder for each directory
// under tests/repair, and the small files they are made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "format/format.h"
#include "support/fixture.h"

namespace kalvero::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes data(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return b;
}

inline Bytes build_from(Bytes b, const Damage& d) {
  d(b);
  return b;
}

// Three live records in two tables, and the ways to lay out more.
inline Fixture three_records() {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = data(24, 1)});
  f.record({.table = 1, .slot = 1, .data = data(18, 2)});
  f.record({.table = 1, .slot = 9, .data = data(40, 3)});
  return f;
}

inline Fixture with_deleted() {
  Fixture f = three_records();
  f.record({.table = 1, .slot = 4, .data = data(30, 4), .status = 0xFFFF, .in_slot = false});
  f.record({.table = 0, .slot = 7, .data = data(12, 5)});
  return f;
}

inline Bytes build(Fixture f) { return f.build(); }

// The bundled example, and the damage its cases make to it: each change
// followed, where the recipe says so, by the header's or a table's CRC made
// right, so that only the named damage remains.
inline Bytes example() { return read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"); }
inline constexpr std::uint32_t kExampleOptions = 116;  // table 0

inline Bytes& header_crc_made_right(Bytes& b) {
  put_u32_at(112, crc32_update(b.data(), 112, 0))(b);
  return b;
}
inline Bytes& table_crc_made_right(Bytes& b, std::uint32_t table_at) {
  put_u32_at(table_at + 772, crc32_update(b.data() + table_at, 772, 0))(b);
  return b;
}
// Table 0's slot `slot` given `offset` and `length`, its CRC made right.
inline Bytes example_slot(int slot, std::uint32_t offset, std::uint16_t length) {
  Bytes b = example();
  const std::size_t at = kExampleOptions + SLOT_SIZE * static_cast<std::size_t>(slot);
  put_u32_at(at, offset)(b);
  put_u16_at(at + 4, length)(b);
  return table_crc_made_right(b, kExampleOptions);
}
// The group-index entry of `table` set to `offset`, the header's CRC made
// right.
inline Bytes example_table_at(int table, std::uint32_t offset) {
  Bytes b = example();
  put_u32_at(24 + 4 * static_cast<std::size_t>(table), offset)(b);
  return header_crc_made_right(b);
}

inline const std::map<std::string, std::function<Bytes()>> kRepairImages = {
    {"clean", [] { return build(three_records()); }},
    {"header-crc", [] { return build(three_records().damage(wrong_header_crc())); }},
    {"table-crc",
     [] {
       Fixture f = three_records();
       return build(f.damage(wrong_table_crc(f.table_offset(1))));
     }},
    {"first-deleted-missing",
     [] { return build(with_deleted().edit_header([](FileHeader& h) { h.first_deleted = 0; })); }},
    {"first-deleted-none",
     [] {
       Fixture f = three_records();
       const std::uint32_t live = f.record_offset(1);
       return build(f.edit_header([live](FileHeader& h) { h.first_deleted = live; }));
     }},
    {"first-deleted-live",
     [] {
       Fixture f = with_deleted();
       const std::uint32_t live = f.record_offset(4);
       return build(f.edit_header([live](FileHeader& h) { h.first_deleted = live; }));
     }},
    {"record-count", [] { return build(with_deleted().edit_header([](FileHeader& h) { h.record_count += 2; })); }},
    {"last-record",
     [] {
       Fixture f = three_records();
       const std::uint32_t first = f.record_offset(0);
       return build(f.edit_header([first](FileHeader& h) { h.last_record = first; }));
     }},
    {"prev-links",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .prev = 4000});
       f.record({.table = 2, .slot = 3, .data = data(10, 7), .prev = 0});
       return build(f);
     }},
    {"orphan",
     [] {
       Fixture f = three_records();
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .in_slot = false});
       return build(f);
     }},
    {"orphan-in-the-middle",
     [] {
       Fixture f;
       f.record({.table = 0, .slot = 3, .data = data(24, 1)});
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .in_slot = false});
       f.record({.table = 1, .slot = 9, .data = data(40, 3)});
       return build(f);
     }},
    {"orphan-crc-fails",
     [] {
       Fixture f = three_records();
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .crc = 0x12345678, .in_slot = false});
       return build(f);
     }},
    {"orphan-replaces-a-copy-that-fails",
     [] {
       Fixture f;
       f.record({.table = 0, .slot = 3, .data = data(24, 1), .crc = 0x0BADF00D});
       f.record({.table = 1, .slot = 1, .data = data(18, 2)});
       f.record({.table = 0, .slot = 3, .data = data(26, 9), .version = 2, .in_slot = false});
       return build(f);
     }},
    {"two-verified-copies",
     [] {
       Fixture f;
       f.record({.table = 0, .slot = 3, .data = data(24, 1)});
       f.record({.table = 0, .slot = 3, .data = data(26, 9), .version = 2, .in_slot = false});
       return build(f);
     }},
    {"slot-wrong-id",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 1, .data = data(16, 10), .record_id = make_record_id(2, 5)});
       return build(f);
     }},
    {"slot-zero-length",
     [] { return build(three_records().edit_table(1, [](GroupTable& t) { t.slots[9].length = 0; })); }},
    {"slot-outside-file",
     [] { return build(three_records().edit_table(1, [](GroupTable& t) { t.slots[20] = {0x7FFF0000, 10}; })); }},
    // Two slots of records on the chain name offsets far past the end of a
    // file of full length: each is named on its own.
    {"slots-past-the-end",
     [] {
       return build(three_records().edit_table(1, [](GroupTable& t) {
         t.slots[1].offset = 123456789;
         t.slots[9].offset = 223456789;
       }));
     }},
    {"record-data-crc",
     [] {
       Fixture f;
       f.record({.table = 0, .slot = 3, .data = data(24, 1)});
       f.record({.table = 1, .slot = 1, .data = data(18, 2), .crc = 0xDEADBEEF});
       f.record({.table = 1, .slot = 9, .data = data(40, 3)});
       return build(f);
     }},
    {"deleted-in-slot",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(14, 11), .status = 0xFFFF});
       return build(f);
     }},
    {"same-offset",
     [] { return build(three_records().edit_table(1, [](GroupTable& t) { t.slots[12] = t.slots[9]; })); }},
    {"broken-chain",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .next = 0x7FFFFF00});
       f.record({.table = 2, .slot = 3, .data = data(10, 7)});
       return build(f);
     }},
    {"chain-loop",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(10, 6)});
       f.record({.table = 2, .slot = 3, .data = data(10, 7)});
       return build(f.damage(put_u32_at(f.record_offset(3) + 8, f.record_offset(1))));
     }},
    {"chain-first-outside",
     [] { return build(with_deleted().edit_header([](FileHeader& h) { h.first_record = 0x7FFFFFF0; })); }},
    {"broken-chain-behind-it-a-record-that-fails",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .next = 0x7FFFFF00});
       f.record({.table = 2, .slot = 3, .data = data(10, 7), .crc = 0x11111111});
       f.record({.table = 2, .slot = 4, .data = data(15, 8), .in_slot = false});
       f.record({.table = 2, .slot = 5, .data = data(10, 9), .status = 0xFFFF, .in_slot = false});
       return build(f);
     }},
    {"overlap",
     [] {
       Fixture f = three_records();
       const std::uint32_t at = f.record_offset(2);
       return build(f.edit_table(1, [at](GroupTable& t) { t.slots[9] = {at, 40}; })
                        .edit_table(2, [at](GroupTable& t) { t.slots[7] = {at + 8, 10}; }));
     }},
    {"not-on-chain",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .on_chain = false});
       return build(f);
     }},
    {"version", [] { return build(three_records().damage(resealed_version(2003))); }},
    {"header-short", [] { return build(three_records().damage(truncate_to(100))); }},
    {"table-past-the-end",
     [] {
       Fixture f = three_records();
       return build(f.edit_header([](FileHeader& h) { h.group_index[5] = 0x00100000; }));
     }},
    {"signature", [] { return build(three_records().damage(resealed_signature(0x4444))); }},
    // Two group-index entries name table 2's block.
    {"example-two-tables-one-block", [] { return example_table_at(14, 1668); }},
    // Table 13's block laid over ten records from 15808 on.
    {"example-table-over-records", [] { return example_table_at(13, 15808); }},
    // Table 5's entry set to a record's offset, the table's CRC made right
    // there: records lie under a table that overlaps them, and their words
    // are not written.
    {"example-table-over-a-record",
     [] {
       Bytes b = example_table_at(5, 13809);
       return table_crc_made_right(b, 13809);
     }},
    // Table 0 laid over Printer Device Mode and the records after it, and
    // Frame Position's prev link wrong: the link it should have names a
    // record under the table, and is not written.
    {"example-prev-to-a-record-under-a-table",
     [] { return build_from(example_table_at(0, 13138), put_u32_at(14029 + 12, 15305)); }},
    // Table 0's entry set to Empty Trash Date's offset, so that its block
    // runs past the end of the file over the last three records: they stay
    // on the chain.
    {"example-table-past-the-end-over-records", [] { return example_table_at(0, 17939); }},
    // Spell Check's next link 22 bytes into Font's data, where 20 bytes read
    // as a live record header.
    {"example-link-into-data", [] { return build_from(example(), put_u32_at(13282, 14689)); }},
    // Prepare Option's next link set to the last record: the walk ends where it
    // should, but the last record's prev link leads back to the records
    // it skipped, and is not set from the walk.
    {"example-next-to-the-last", [] { return build_from(example(), put_u32_at(16224 + 8, 18020)); }},
    // Bytes 15000 to 15399 zeroed: seven record headers gone, the chain cut.
    {"example-zeroed-bytes",
     [] {
       Bytes b = example();
       std::fill(b.begin() + 15000, b.begin() + 15400, std::uint8_t{0});
       return b;
     }},
    // Font's slot 10 bytes too long; it runs over Notify BBoard's header.
    // Its overlap is gone once the slot is right, and called so.
    {"example-slot-length", [] { return example_slot(0, 14647, 160); }},
    // Printer Device Names' slot 7 bytes into its own record.
    {"example-slot-offset", [] { return example_slot(2, 15570, 40); }},
    // Font's slot inside Printer Device Mode's data, over Spell Check's
    // header, and Spell Check's slot empty: both are filed in one run.
    {"example-two-rounds",
     [] {
       Bytes b = example_slot(0, 13200, 150);
       const std::size_t spell_check = kExampleOptions + SLOT_SIZE * 19;
       std::fill(b.begin() + static_cast<std::ptrdiff_t>(spell_check),
                 b.begin() + static_cast<std::ptrdiff_t>(spell_check + SLOT_SIZE), std::uint8_t{0});
       return table_crc_made_right(b, kExampleOptions);
     }},
    // Save Path's record ID 0x10f: nothing proves a mend, and no change is
    // planned that would leave the bytes as they are.
    {"example-record-id", [] { return build_from(example(), put_u32_at(12532, 0x10f)); }},
    // One data byte of Font flipped.
    {"example-data-byte", [] { return build_from(example(), put_byte(14672, 0x01)); }},
    {"several",
     [] {
       Fixture f = with_deleted();
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .prev = 4000});
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .in_slot = false});
       f.record({.table = 3, .slot = 1, .data = data(21, 12), .crc = 0x01020304});
       f.edit_header([](FileHeader& h) {
         h.record_count = 2;
         h.first_deleted = 0;
       });
       return build(f.damage(wrong_header_crc()).damage(wrong_table_crc(f.table_offset(1))));
     }},
};

}  // namespace kalvero::test
