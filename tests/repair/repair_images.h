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
