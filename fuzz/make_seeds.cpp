// Writes the fuzz seed corpus: one small file per record type and one per
// kind of damage, built with the test fixture writer; files followed by the
// journal a deletion of theirs writes, as a crash leaves them; the example
// file; and the example's records again with every named value of every
// field table in their fields, so that each name is shown by some seed.
//
//   make_seeds <directory> <example file>
//
// Ends with status 1 when some named value is in no seed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/driver.h"
#include "decode/dispatch.h"
#include "decode/field_tables.h"
#include "store/journal.h"
#include "support/fixture.h"
#include "support/memory_fs.h"

using kalvero::test::Fixture;
using kalvero::test::FixtureRecord;

namespace {

// Bytes that give every decoder something to walk: small counts, offsets
// that land inside the data, texts with and without NULs.
std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>((i * 7 + seed * 13) % 97);
  if (n > 4) d[0] = 2, d[1] = 0;
  return d;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The file behind the byte that picks a run.
void save_picked(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes,
                 std::uint8_t pick) {
  std::vector<std::uint8_t> picked{pick};
  picked.insert(picked.end(), bytes.begin(), bytes.end());
  write_file(dir / (name + "-pick" + std::to_string(pick)), picked);
}

// The file as it is, and once behind each pick of the low three bits (the
// run each target makes) with the first record of table `table`.
void save(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes,
          int table = 0) {
  write_file(dir / name, bytes);
  for (int mode = 0; mode < 8; ++mode) save_picked(dir, name, bytes, static_cast<std::uint8_t>(mode | table << 3));
}

Fixture base() {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = pattern(100, 1)});
  f.record({.table = 1, .slot = 2, .data = pattern(120, 2)});
  f.record({.table = 3, .slot = 8, .data = pattern(60, 3)});
  f.record({.table = 0, .slot = 9, .data = pattern(40, 4), .status = 0xFFFF, .in_slot = false});
  return f;
}

// The file as a deletion (args) leaves it, run in memory.
std::vector<std::uint8_t> deleted(const std::vector<std::uint8_t>& file, std::vector<const char*> args) {
  kalvero::test::MemoryFileSystem fs;
  const char* const path = kalvero::test::kMemoryConfigPath;
  fs.files[path] = file;
  args.insert(args.begin(), "kalvero");
  args.push_back(path);
  kalvero::StringSink out, err;
  kalvero::run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
  return fs.files[path];
}

kalvero::JournalRegion region(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                              std::uint32_t at, std::size_t n) {
  kalvero::JournalRegion r;
  r.offset = at;
  for (std::size_t i = 0; i < n; ++i) {
    r.original.push_back(at + i < before.size() ? before[at + i] : 0);
    r.updated.push_back(after[at + i]);
  }
  return r;
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> file, const std::vector<std::uint8_t>& journal) {
  file.insert(file.end(), journal.begin(), journal.end());
  return file;
}

// Seeds of a deletion's journal beside the file before, half-way and after,
// and cut short; `done` is the file the deletion leaves.
void save_journals(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& original,
                   const std::vector<std::uint8_t>& done, std::uint32_t table_at, int slot) {
  kalvero::Journal j;
  j.operation = "delete";
  j.size_before = original.size();
  j.size_after = done.size();
  std::vector<std::uint8_t> half = original;
  if (done.size() == original.size()) {
    const std::uint32_t record = kalvero::get_u32(&original[table_at + 6 * static_cast<std::size_t>(slot)]);
    j.regions.push_back(region(original, done, record + 6, 2));
    j.regions.push_back(region(original, done, table_at, kalvero::GROUP_TABLE_SIZE));
    half[record + 6] = half[record + 7] = 0xFF;
  } else {
    j.regions.push_back(region(original, done, static_cast<std::uint32_t>(original.size()), kalvero::GROUP_TABLE_SIZE));
    half.resize(done.size(), 0);
  }
  j.regions.push_back(region(original, done, 0, kalvero::FILE_HEADER_SIZE));
  const std::vector<std::uint8_t> journal = kalvero::encode_journal(j);
  save(dir, name + "-before", joined(original, journal));
  save(dir, name + "-half", joined(half, journal));
  save(dir, name + "-after", joined(done, journal));
  save(dir, name + "-cut", joined(original, std::vector<std::uint8_t>(journal.begin(), journal.begin() + 100)));
}

// --- Every named value ------------------------------------------------------

// One name a field can show: the row whose value it names and one part of
// its words.
using NameKey = std::pair<const kalvero::FieldRow*, std::string>;

// The bytes of a value, low byte first, as wide as the row's kind reads.
struct Value {
  std::uint32_t bytes = 0;
  unsigned width = 0;
};

// The number fields a decoder hands on, with where their bytes lie in the
// data and the parts of their names.
struct ShownField {
  const kalvero::FieldRow* row;
  std::size_t pos;
  std::vector<std::string> parts;
};

class Collector final : public kalvero::FieldSink {
 public:
  explicit Collector(const std::uint8_t* data) : data_(data) {}
  void field(const kalvero::Field& f) override {
    if (kalvero::kind_traits(f.row->kind).width == 0 || f.raw.empty()) return;
    ShownField s{f.row, static_cast<std::size_t>(f.raw.data() - data_), {}};
    for (unsigned i = 0; i < f.note.count; ++i) s.parts.emplace_back(f.note.parts[i]);
    fields.push_back(std::move(s));
  }
  void begin_group(kalvero::GroupKind, std::uint32_t) override {}
  void end_group() override {}
  std::vector<ShownField> fields;

 private:
  const std::uint8_t* data_;
};

std::vector<ShownField> decoded(int table, int slot, const std::vector<std::uint8_t>& data) {
  Collector c(data.data());
  std::uint32_t offset = 0;
  kalvero::decode_record(c, table, slot, data.data(), static_cast<std::uint32_t>(data.size()), offset);
  return c.fields;
}

// The 32-bit pattern a namer gets for these bytes: signed kinds widened with
// their sign.
std::uint32_t pattern_of(std::uint32_t bytes, kalvero::FieldKind kind) {
  const kalvero::KindTraits& t = kalvero::kind_traits(kind);
  if (!t.is_signed || t.width >= 4) return bytes;
  const unsigned shift = 32 - 8u * t.width;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(bytes << shift) >> shift);
}

// The values probed for a field of `width` bytes: all of them for one or two
// bytes; for four, the low and the high 65536 and each bit alone.
std::vector<std::uint32_t> probed_values(unsigned width) {
  std::vector<std::uint32_t> values;
  const std::uint32_t low = width == 1 ? 0x100u : 0x10000u;
  for (std::uint32_t v = 0; v < low; ++v) values.push_back(v);
  if (width == 4) {
    for (std::uint32_t v = 0; v < 0x10000u; ++v) values.push_back(0xFFFF0000u | v);
    for (int bit = 16; bit < 32; ++bit) values.push_back(1u << bit);
  }
  return values;
}

// Every name each namer of the field tables gives, with a value that shows it.
std::map<NameKey, Value> namer_names() {
  std::map<NameKey, Value> names;
  for (const kalvero::FieldTable& table : kalvero::field_tables()) {
    for (const kalvero::FieldRow& row : table.rows) {
      const unsigned width = kalvero::kind_traits(row.kind).width;
      if (row.name == nullptr || width == 0) continue;
      for (const std::uint32_t v : probed_values(width)) {
        kalvero::Note note;
        row.name(pattern_of(v, row.kind), note);
        for (unsigned i = 0; i < note.count; ++i) names.emplace(NameKey{&row, note.parts[i]}, Value{v, width});
      }
    }
  }
  return names;
}

// The names a decoder gives a one-byte field whose row has no namer (the
// decoder names it from more than its value, as a column's type is named by
// its table): each byte written in place and the record decoded again.
void decoder_names(int table, int slot, const std::vector<std::uint8_t>& data, const ShownField& field,
                   std::map<NameKey, Value>& names) {
  std::vector<std::uint8_t> probe = data;
  for (std::uint32_t v = 0; v < 0x100u; ++v) {
    probe[field.pos] = static_cast<std::uint8_t>(v);
    for (const ShownField& f : decoded(table, slot, probe)) {
      if (f.row != field.row || f.pos != field.pos) continue;
      for (const std::string& part : f.parts) names.emplace(NameKey{f.row, part}, Value{v, 1});
    }
  }
}

bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// A name as a log can show it: each byte outside printable ASCII as \xNN.
std::string printable(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

struct ExampleRecord {
  int table, slot;
  std::vector<std::uint8_t> data;
};

// The records the example file's tables name, with their data.
std::vector<ExampleRecord> example_records(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<ExampleRecord> records;
  if (file.size() < kalvero::FILE_HEADER_SIZE) return records;
  for (int t = 0; t < kalvero::TABLE_COUNT; ++t) {
    const std::uint32_t at = kalvero::get_u32(&file[24 + 4 * t]);
    if (at == 0 || std::uint64_t{at} + kalvero::GROUP_TABLE_SIZE > file.size()) continue;
    for (int s = 0; s < kalvero::SLOT_COUNT; ++s) {
      const std::uint32_t offset = kalvero::get_u32(&file[at + 6 * static_cast<std::size_t>(s)]);
      const std::uint16_t length = kalvero::get_u16(&file[at + 6 * static_cast<std::size_t>(s) + 4]);
      const std::uint64_t data_at = std::uint64_t{offset} + kalvero::RECORD_HEADER_SIZE;
      if (offset == 0 || data_at + length > file.size()) continue;
      records.push_back({t, s, std::vector<std::uint8_t>(file.begin() + data_at, file.begin() + data_at + length)});
    }
  }
  return records;
}

// Writes, for each record of the example in turn, copies of it whose named
// fields take the values whose names no seed shows yet; where a record holds
// a field several times (one per control, column or pane), each place takes
// another value. Each copy is a file of that record alone, given as it is,
// with the pick of the full dump and with the pick of that one record.
// Names that are no valid UTF-8 are left out: no document of /j can hold
// them yet. Returns the names no seed shows.
std::vector<NameKey> save_named_values(const std::filesystem::path& dir, const std::filesystem::path& example) {
  std::map<NameKey, Value> names = namer_names();
  const std::vector<ExampleRecord> records = example_records(example);
  for (const ExampleRecord& r : records) {
    std::set<const kalvero::FieldRow*> probed;
    for (const ShownField& f : decoded(r.table, r.slot, r.data)) {
      if (f.row->name == nullptr && !f.parts.empty() && kalvero::kind_traits(f.row->kind).width == 1 &&
          probed.insert(f.row).second) {
        decoder_names(r.table, r.slot, r.data, f, names);
      }
    }
  }
  std::set<NameKey> shown, left_out;
  for (const auto& [key, value] : names) {
    if (!valid_utf8(key.second)) left_out.insert(key);
  }
  int seeds = 0;
  for (const ExampleRecord& r : records) {
    // Where each named row lies in this record, and the values it still wants.
    std::map<const kalvero::FieldRow*, std::vector<std::size_t>> places;
    for (const ShownField& f : decoded(r.table, r.slot, r.data)) places[f.row].push_back(f.pos);
    std::map<const kalvero::FieldRow*, std::vector<Value>> wanted;
    std::size_t rounds = 0;
    for (const auto& [key, value] : names) {
      if (shown.count(key) != 0 || left_out.count(key) != 0 || places.count(key.first) == 0) continue;
      std::vector<Value>& w = wanted[key.first];
      // A value that shows several wanted names of the row is written once.
      const std::uint32_t bytes = value.bytes;
      if (std::none_of(w.begin(), w.end(), [bytes](const Value& v) { return v.bytes == bytes; })) w.push_back(value);
    }
    for (const auto& [row, values] : wanted) {
      rounds = std::max(rounds, (values.size() + places[row].size() - 1) / places[row].size());
    }
    for (std::size_t round = 0; round < rounds; ++round) {
      std::vector<std::uint8_t> data = r.data;
      for (const auto& [row, values] : wanted) {
        const std::vector<std::size_t>& at = places[row];
        for (std::size_t i = 0; i < at.size(); ++i) {
          const std::size_t n = round * at.size() + i;
          if (n >= values.size()) break;
          for (unsigned b = 0; b < values[n].width; ++b) {
            data[at[i] + b] = static_cast<std::uint8_t>(values[n].bytes >> 8 * b);
          }
        }
      }
      for (const ShownField& f : decoded(r.table, r.slot, data)) {
        for (const std::string& part : f.parts) shown.insert(NameKey{f.row, part});
      }
      Fixture file;
      file.record({.table = r.table, .slot = r.slot, .data = data});
      const std::vector<std::uint8_t> bytes = file.build();
      const std::string name =
          "named-" + std::to_string(r.table) + "-" + std::to_string(r.slot) + "-" + std::to_string(round);
      write_file(dir / name, bytes);
      save_picked(dir, name, bytes, 1);
      save_picked(dir, name, bytes, static_cast<std::uint8_t>(2 | r.table << 3));
      ++seeds;
    }
  }
  std::vector<NameKey> missing;
  for (const auto& [key, value] : names) {
    if (shown.count(key) == 0 && left_out.count(key) == 0) missing.push_back(key);
  }
  std::printf("%zu names of field values, %zu shown by %d seeds", names.size(),
              names.size() - missing.size() - left_out.size(), seeds);
  for (const NameKey& key : left_out) {
    std::printf("; left out, not UTF-8: %s of \"%s\"", key.first->label, printable(key.second).c_str());
  }
  std::printf("\n");
  return missing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds <directory> <example file>\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  for (int slot = 0; slot <= 37; ++slot) {
    Fixture f;
    f.record({.table = 0, .slot = slot, .data = pattern(slot == 1 ? 300 : 160, static_cast<unsigned>(slot))});
    save(dir, "options-" + std::to_string(slot), f.build());
  }
  for (int kind = 0; kind < 16; ++kind) {
    Fixture f;
    f.record({.table = 1 + kind % 15, .slot = 16 + kind, .data = pattern(200, static_cast<unsigned>(kind))});
    save(dir, "view-" + std::to_string(kind), f.build());
  }
  save(dir, "clean", base().build());
  save(dir, "bad-header-crc", base().damage(kalvero::test::wrong_header_crc()).build());
  Fixture t = base();
  save(dir, "bad-table-crc", Fixture(t).damage(kalvero::test::wrong_table_crc(t.table_offset(1))).build());
  save(dir, "truncated", base().damage(kalvero::test::truncate_to(500)).build());
  save(dir, "signature", base().damage(kalvero::test::resealed_signature(0x4344)).build());
  save(dir, "version", base().damage(kalvero::test::resealed_version(2003)).build());
  save(dir, "slot-past-end", base().edit_table(1, [](kalvero::GroupTable& g) { g.slots[2].offset = 900000; }).build());
  save(dir, "zero-length-slot", base().edit_table(1, [](kalvero::GroupTable& g) { g.slots[2].length = 0; }).build());
  save(dir, "looped-chain", base().edit_header([](kalvero::FileHeader& h) { h.record_count = 1000; }).build());
  const Fixture b = base();
  save_journals(dir, "journal-options", b.build(), deleted(b.build(), {"/d", "/g", "Options", "/t", "Font"}),
                b.table_offset(0), 0);
  save_journals(dir, "journal-mobile", b.build(),
                deleted(b.build(), {"/d", "/g", "Mobile Mailbox", "/t", "Generic Pane Info"}), b.table_offset(3), 8);
  // Version 1.0's journal of a table appended for a deletion that found none.
  save_journals(dir, "journal-new-table", b.build(), kalvero::test::with_empty_table_appended(b.build(), 5), 0, 0);
  std::ifstream example(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> example_bytes((std::istreambuf_iterator<char>(example)),
                                                std::istreambuf_iterator<char>());
  if (example_bytes.empty()) {
    std::fprintf(stderr, "make_seeds: cannot read %s\n", argv[2]);
    return 2;
  }
  save(dir, "example", example_bytes, 1);
  const std::vector<NameKey> missing = save_named_values(dir, argv[2]);
  for (const NameKey& key : missing) {
    std::fprintf(stderr, "make_seeds: no seed shows %s of \"%s\"\n", key.first->label, printable(key.second).c_str());
  }
  return missing.empty() ? 0 : 1;
}
