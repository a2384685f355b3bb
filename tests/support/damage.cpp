/*
 * Turns one clean file into reproducible damaged copies, each told in words by a recipe. The clean
 * file is first scanned once into a base: its bytes, its proven records sorted by offset, and its
 * table offsets. A seed then drives every choice: damages are drawn until one to four of them have
 * changed a byte, touched CRCs are mostly made right, and now and then the file is cut. Damages
 * take their places from the base and write to the bytes in the making, so a step's words name the
 * clean file's structures even after earlier steps. The order of the draws is part of what a seed
 * means.
 */
#include "support/damage.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "format/catalog.h"
#include "support/fixture.h"
#include "support/memory_fs.h"

namespace kalvero::test {
namespace {

// splitmix64: the same numbers from the same seed everywhere, unlike the
// standard library's distributions.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  // The state only steps by a constant; the two multiply-and-shift rounds work on a copy, so the
  // sequence depends on nothing but the seed and the number of draws so far.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1 (n > 0).
  std::uint32_t below(std::uint64_t n) { return static_cast<std::uint32_t>(next() % n); }
  // A number from lo to hi, both included.
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(std::uint64_t{hi} - lo + 1); }
  bool one_in(std::uint32_t n) { return below(n) == 0; }
  // The vector must not be empty: its size is the divisor in below().
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

 private:
  std::uint64_t state_;
};

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

std::string names(int table, int slot) {
  const DisplayNames n = record_display_names(table, slot);
  return std::string(n.group) + ", " + n.type;
}

// The names come from the Record ID, so a record that no slot names gets words too. They hold a ",
// " of their own, as in "Options, Font at 1000", which matters to callers that cut the text at a
// comma.
std::string record_words(const ProvenRecord& r) {
  const int table = record_id_table(r.header.record_id), slot = record_id_slot(r.header.record_id);
  return std::string(r.live() ? "" : "the deleted record ") + names(table, slot) + " at " + std::to_string(r.offset);
}

std::string bytes_into(std::uint32_t k, const std::string& what) {
  return std::to_string(k) + (k == 1 ? " byte into " : " bytes into ") + what;
}

std::string slot_words(int table, int slot) {
  return "table " + std::to_string(table) + ", slot " + std::to_string(slot) + " (" + names(table, slot) + ")";
}

// One file in the making: its bytes, its steps so far, and which structures
// the damages touched (their CRCs may be made right at the end).
struct Making {
  // Held by reference, so the base must outlive the making; only the bytes are copied.
  const DamageBase& base;
  Dice dice;
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> steps;
  bool header_touched = false;
  std::set<int> tables_touched;

  // A damage that changes no byte (a field set to what it held) is no step.
  void apply(const Damage& d, std::string words) {
    // Compared with the bytes just before this step, not with the base, so a step that undoes an
    // earlier one still counts.
    const std::vector<std::uint8_t> was = bytes;
    d(bytes);
    if (bytes != was) steps.push_back(std::move(words));
  }
  const ProvenRecord& any_record() { return dice.pick(base.records); }
  // Draws again until a named record turns up; the base must hold at least one, or the loop does
  // not end. any_table() needs a table in the file in the same way.
  const ProvenRecord& any_named_record() {
    for (;;) {
      const ProvenRecord& r = any_record();
      if (r.named()) return r;
    }
  }
  int any_table() {
    for (;;) {
      const int t = static_cast<int>(dice.below(TABLE_COUNT));
      if (base.table_at[static_cast<std::size_t>(t)] != 0) return t;
    }
  }
  // Counts from the table's place in the clean file, so the slot is still found after the header's
  // entry for that table was moved.
  std::uint32_t slot_at(int table, int slot) const {
    return base.table_at[static_cast<std::size_t>(table)] + static_cast<std::uint32_t>(SLOT_SIZE) * static_cast<std::uint32_t>(slot);
  }
  // A place among the records, in words: a record's header, some bytes into
  // its data, or into its header.
  std::pair<std::uint32_t, std::string> place_in_records() {
    // The words begin with the offset and ", ". Callers that print the number themselves cut at
    // the first ", ", which is the one after the number. The draw into the data needs a record
    // length above 0.
    const ProvenRecord& r = any_record();
    switch (dice.below(3)) {
      case 0:
        return {r.offset, std::to_string(r.offset) + ", the header of " + record_words(r)};
      case 1: {
        const std::uint32_t k = dice.below(r.length);
        return {r.offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE) + k,
                std::to_string(r.offset + RECORD_HEADER_SIZE + k) + ", " + bytes_into(k, "the data of " + record_words(r))};
      }
      default: {
        const std::uint32_t k = dice.between(1, RECORD_HEADER_SIZE - 1);
        return {r.offset + k, std::to_string(r.offset + k) + ", " + bytes_into(k, "the header of " + record_words(r))};
      }
    }
  }
};

// The damages, each in the words of its recipe step.

void entry_moved(Making& m) {
  // Half the draws aim at a table, its start or a byte inside its block; an eighth at the file
  // header; the rest at a record. Table 6, for example, has its entry at header offset 24 + 4 * 6
  // = 48.
  const int t = m.any_table();
  const std::uint32_t field = 24 + 4 * static_cast<std::uint32_t>(t);
  std::uint32_t to = 0;
  std::string where;
  if (m.dice.one_in(2)) {
    const int u = m.any_table();
    const std::uint32_t at = m.base.table_at[static_cast<std::size_t>(u)];
    const std::uint32_t k = m.dice.one_in(2) ? 0 : m.dice.between(1, GROUP_TABLE_SIZE - 1);
    to = at + k;
    where = k == 0 ? "table " + std::to_string(u) + "'s offset"
                   : bytes_into(k, "table " + std::to_string(u) + "'s block");
    if (u == t && k == 0) return;  // no change
  } else if (m.dice.one_in(4)) {
    to = m.dice.between(1, FILE_HEADER_SIZE - 1);
    where = "inside the file header";
  } else {
    auto [at, words] = m.place_in_records();
    to = at;
    where = words.substr(words.find(", ") + 2);
  }
  m.apply(put_u32_at(field, to), "group-index entry " + std::to_string(t) + " (header offset " + std::to_string(field) +
                                     ") set to " + std::to_string(to) + ", " + where);
  m.header_touched = true;
}

void link_moved(Making& m) {
  const ProvenRecord& r = m.any_record();
  const bool next = m.dice.one_in(2);
  // Next Record lies 8 bytes into the record header and Prev Record 12. Neither is in the file
  // header or a table, so nothing is marked for a CRC at the end.
  const std::uint32_t field = r.offset + (next ? 8 : 12);
  std::uint32_t to = 0;
  std::string where;
  if (m.dice.one_in(6)) {
    where = "0";
  } else {
    auto [at, words] = m.place_in_records();
    to = at;
    where = words;
  }
  m.apply(put_u32_at(field, to), std::string(next ? "Next Record" : "Prev Record") + " of " + record_words(r) +
                                     " (offset " + std::to_string(field) + ") set to " + where);
}

void slot_offset_moved(Making& m) {
  const ProvenRecord& r = m.any_named_record();
  const std::uint32_t field = m.slot_at(r.table, r.slot);
  std::uint32_t to = 0;
  std::string where;
  switch (m.dice.below(3)) {
    case 0: {
      // Starts at 1 and stops at the record's last byte, so the slot points into its own record
      // but not at its start: with a 20-byte header and 40 bytes of data, k runs from 1 to 59.
      const std::uint32_t k = m.dice.between(1, RECORD_HEADER_SIZE + r.length - 1);
      to = r.offset + k;
      where = bytes_into(k, "its own record at " + std::to_string(r.offset));
      break;
    }
    case 1: {
      auto [at, words] = m.place_in_records();
      to = at;
      where = words.substr(words.find(", ") + 2);
      break;
    }
    default:
      // Reaches up to 1000 bytes past the end of the file, so offsets outside it come up too.
      to = m.dice.between(1, static_cast<std::uint32_t>(m.base.bytes.size()) + 1000);
      where = "a place chosen at random";
  }
  m.apply(put_u32_at(field, to), slot_words(r.table, r.slot) + " offset (offset " + std::to_string(field) + ") set to " +
                                     std::to_string(to) + ", " + where);
  m.tables_touched.insert(r.table);
}

void slot_length_changed(Making& m) {
  const ProvenRecord& r = m.any_named_record();
  const std::uint32_t field = m.slot_at(r.table, r.slot) + 4;
  std::uint16_t to = 0;
  switch (m.dice.below(3)) {
    case 0:
      to = static_cast<std::uint16_t>(r.length + m.dice.between(1, 40));
      break;
    case 1:
      to = static_cast<std::uint16_t>(m.dice.below(r.length));  // 0 among them
      break;
    default:
      to = static_cast<std::uint16_t>(m.dice.below(65536));
  }
  // The random case can hit the true length; without a step recorded, damaged_file() simply draws
  // another damage.
  if (to == r.length) return;
  m.apply(put_u16_at(field, to), slot_words(r.table, r.slot) + " length (offset " + std::to_string(field) + ") set to " +
                                     std::to_string(to) + ", its data " + std::to_string(r.length) + " bytes");
  m.tables_touched.insert(r.table);
}

void slot_cleared(Making& m) {
  // Clears offset and length together but leaves the record's own bytes alone, so a live record
  // remains that its slot no longer names.
  const ProvenRecord& r = m.any_named_record();
  const std::uint32_t field = m.slot_at(r.table, r.slot);
  m.apply(
      [field](std::vector<std::uint8_t>& f) { std::fill(f.begin() + field, f.begin() + field + SLOT_SIZE, 0); },
      slot_words(r.table, r.slot) + " cleared (bytes " + std::to_string(field) + " to " +
          std::to_string(field + SLOT_SIZE - 1) + " set to 0)");
  m.tables_touched.insert(r.table);
}

void record_id_changed(Making& m) {
  const ProvenRecord& r = m.any_record();
  std::uint32_t to = 0;
  std::string what;
  if (m.dice.one_in(3)) {
    // The table is in the bits from 12 up and the slot in the low byte, so setting bits 8 to 11
    // names no slot: 0x4022 (table 4, slot 34) with a draw of 3 becomes 0x4322.
    to = r.header.record_id | (m.dice.between(1, 15) << 8);
    what = "a number that names no slot";
  } else {
    const ProvenRecord& other = m.any_record();
    to = other.header.record_id;
    // The other record may be the same one or another copy of the same ID; flipping the lowest bit
    // then gives the neighbouring slot, 0x4022 becoming 0x4023.
    if (to == r.header.record_id) to = r.header.record_id ^ 1;
    what = "the ID of " + names(record_id_table(to), record_id_slot(to));
  }
  m.apply(put_u32_at(r.offset, to),
          "Record ID of " + record_words(r) + " (offset " + std::to_string(r.offset) + ") set to " + hex(to) + ", " + what);
}

void record_status_changed(Making& m) {
  const ProvenRecord& r = m.any_record();
  // Only the status word changes; slot, chain and header counts stay as they were and so
  // contradict it. Drawn twice for one record, the second time changes nothing and is no step.
  const std::uint16_t to = r.live() ? 0xffff : 0;
  m.apply(put_u16_at(r.offset + 6, to), "Status of " + record_words(r) + " (offset " + std::to_string(r.offset + 6) +
                                            ") set to " + hex(to));
}

void data_byte_flipped(Making& m) {
  const ProvenRecord& r = m.any_record();
  const std::uint32_t at = r.offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE) + m.dice.below(r.length);
  // Reads the bytes in the making, not the base, so the words give the value really replaced. One
  // flipped bit always changes the byte: 0x41 with bit 3 becomes 0x49.
  const std::uint8_t was = m.bytes[at], to = static_cast<std::uint8_t>(was ^ (1u << m.dice.below(8)));
  m.apply(put_byte(at, to), "data byte at " + std::to_string(at) + " of " + record_words(r) + " changed from " +
                                hex(was) + " to " + hex(to));
}

void header_field_changed(Making& m) {
  struct Field {
    std::uint32_t at;
    const char* name;
  };
  static const std::vector<Field> fields = {
      {4, "Number of Recs"}, {8, "Size of Deleted"}, {12, "Offset to first"}, {16, "Offset to last"}, {20, "first deleted"}};
  const Field& f = m.dice.pick(fields);
  const std::uint32_t was = get_u32(m.base.bytes.data() + f.at);
  std::uint32_t to = 0;
  std::string why;
  if (f.at == 4 || f.at == 8) {
    switch (m.dice.below(3)) {
      case 0: to = 0; break;
      case 1: to = 0xfffffff0u; break;
      // Moves the value by -99 to +100, wrapping below zero: 0 with a draw of 1 becomes
      // 0xffffff9d. A draw of 100 leaves it as it was, which the test below drops.
      default: to = was + m.dice.between(1, 200) - 100;
    }
  } else if (m.dice.one_in(5)) {
    to = 0;
  } else {
    auto [at, words] = m.place_in_records();
    to = at;
    // Keeps the leading ", ", since this text is put straight after the number; it stays empty for
    // the other choices.
    why = words.substr(words.find(", "));
  }
  if (to == was) return;
  m.apply(put_u32_at(f.at, to), std::string(f.name) + " (header offset " + std::to_string(f.at) + ") set to " +
                                    std::to_string(to) + why);
  m.header_touched = true;
}

void bytes_zeroed(Making& m) {
  const ProvenRecord& r = m.any_record();
  // Starts inside a record but may run on into whatever follows, tables included, without marking
  // them for a CRC. The last byte is included and held to the file: from 1000 with a draw of 400
  // in a file of 1200 bytes, it is 1199.
  const std::uint32_t from = r.offset + m.dice.below(RECORD_HEADER_SIZE + r.length);
  const std::uint32_t to = std::min<std::uint32_t>(from + m.dice.between(4, 400), static_cast<std::uint32_t>(m.bytes.size())) - 1;
  m.apply([from, to](std::vector<std::uint8_t>& f) { std::fill(f.begin() + from, f.begin() + to + 1, 0); },
          "bytes " + std::to_string(from) + " to " + std::to_string(to) + " set to 0");
}

void table_crc_zeroed(Making& m) {
  // The table is not marked as touched, or the end would mostly undo this damage; that can still
  // happen when another step touches the same table.
  const int t = m.any_table();
  const std::uint32_t at = m.base.table_at[static_cast<std::size_t>(t)] + static_cast<std::uint32_t>(TABLE_CRC_SPAN);
  m.apply(put_u32_at(at, 0), "table " + std::to_string(t) + "'s CRC (bytes " + std::to_string(at) + " to " +
                                 std::to_string(at + 3) + ") set to 0");
}

// Each entry is equally likely. Adding, removing or reordering entries changes which file a seed
// gives.
const std::vector<void (*)(Making&)> kDamages = {
    entry_moved,         link_moved,        slot_offset_moved,    slot_length_changed, slot_cleared,
    record_id_changed,   record_status_changed, data_byte_flipped, header_field_changed, bytes_zeroed,
    table_crc_zeroed,
};

}  // namespace

DamageBase damage_base(std::string name, std::vector<std::uint8_t> clean) {
  DamageBase base;
  base.name = std::move(name);
  MemoryFileSystem fs;
  fs.files[kMemoryConfigPath] = clean;
  std::unique_ptr<File> file = fs.open(kMemoryConfigPath, OpenMode::ReadOnly);
  base.records = find_proven_records(*file, clean.size());
  // Records are picked by index, so a fixed order keeps a seed's choices independent of the order
  // in which the search finds them.
  std::sort(base.records.begin(), base.records.end(),
            [](const ProvenRecord& a, const ProvenRecord& b) { return a.offset < b.offset; });
  // Read without a length check, so the clean file must hold the whole group index. An entry of 0
  // means that the table is not in the file.
  for (int t = 0; t < TABLE_COUNT; ++t) base.table_at.push_back(get_u32(clean.data() + 24 + 4 * t));
  // Moved only now, because the search and the index above still read from it.
  base.bytes = std::move(clean);
  return base;
}

// Gives, for example, "seed 7, from NAME: first step; second step", with the CRC repairs and the
// cut listed as steps too.
std::string DamagedFile::recipe() const {
  std::string text = "seed " + std::to_string(seed) + ", from " + base + ":";
  for (std::size_t i = 0; i < steps.size(); ++i) text += (i == 0 ? " " : "; ") + steps[i];
  return text;
}

DamagedFile damaged_file(const DamageBase& base, std::uint64_t seed) {
  Making m{base, Dice(seed), base.bytes, {}, false, {}};
  // Counts damages only; CRC repairs and the cut come on top, so a recipe can have more than four
  // steps.
  const std::uint32_t count = m.dice.between(1, 4);
  while (m.steps.size() < count) m.dice.pick(kDamages)(m);
  // A damaged structure's CRC is mostly made right, so that only the named
  // damage remains; now and then it is left failing.
  if (m.header_touched && !m.dice.one_in(4)) {
    m.apply([](std::vector<std::uint8_t>& f) { put_u32(f.data() + 112, crc32_update(f.data(), HEADER_CRC_SPAN, 0)); },
            "header CRC made right");
  }
  // A set goes through the tables in ascending order, so the draws here do not depend on which was
  // damaged first.
  for (const int t : m.tables_touched) {
    if (m.dice.one_in(4)) continue;
    const std::uint32_t at = base.table_at[static_cast<std::size_t>(t)];
    m.apply([at](std::vector<std::uint8_t>& f) {
              put_u32(f.data() + at + TABLE_CRC_SPAN, crc32_update(f.data() + at, TABLE_CRC_SPAN, 0));
            },
            "table " + std::to_string(t) + "'s CRC made right");
  }
  // The cut comes last because the steps before it write at offsets of the full-length file. It
  // takes at least one byte and leaves the file header whole, so the base must be longer than that
  // header.
  if (m.dice.one_in(12)) {
    const std::uint32_t size = m.dice.between(FILE_HEADER_SIZE, static_cast<std::uint32_t>(base.bytes.size()) - 1);
    m.apply(truncate_to(size), "file cut to " + std::to_string(size) + " bytes");
  }
  return DamagedFile{base.name, seed, std::move(m.steps), std::move(m.bytes)};
}

}  // namespace kalvero::test
