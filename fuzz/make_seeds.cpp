// Writes the fuzz seed corpus: one small file per record type and one per
// kind of damage, built with the test fixture writer; and files followed by
// the journal a deletion of theirs writes, as a crash leaves them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "store/journal.h"
#include "support/fixture.h"
#include "support/memory_fs.h"

using kalvero::test::Fixture;
using kalvero::test::RecordSpec;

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

// The file as it is (every mode runs on it), and once for each mode behind
// the byte that picks that mode alone and the file's first record.
void save(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  write_file(dir / name, bytes);
  for (std::uint8_t mode = 0; mode < 8; ++mode) {
    std::vector<std::uint8_t> picked{mode};
    picked.insert(picked.end(), bytes.begin(), bytes.end());
    write_file(dir / (name + "-pick" + std::to_string(mode)), picked);
  }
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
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
  return 0;
}
