/*
 * Puts together the bytes of a test file from declared tables and records, working out offsets,
 * links and checksums, and can then spoil chosen parts. The builder calls just collect
 * declarations; layout() turns them into offsets and build() encodes the file from those. Edits to
 * the header and tables run before their checksums are computed and damage runs after, which
 * decides whether a change leaves a checksum that no longer fits. The free functions make Damage
 * values or work on finished bytes, and TempDir puts bytes on disk for code that needs a real
 * path.
 */
#include "support/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kalvero::test {

// An entry has two levels: the outer optional says whether the table exists, the inner one whether
// its offset is fixed. Passing nullopt therefore declares a table that layout() places itself.
Fixture& Fixture::table(int t, std::optional<std::uint32_t> at) {
  tables_.at(static_cast<std::size_t>(t)) = at;
  return *this;
}

Fixture& Fixture::record(FixtureRecord r) {
  // Declares the record's table if nobody has. The typed empty optional matters: a plain nullopt
  // would clear the outer level and leave the table undeclared.
  if (!tables_.at(static_cast<std::size_t>(r.table))) tables_[static_cast<std::size_t>(r.table)] = std::optional<std::uint32_t>{};
  records_.push_back(std::move(r));
  return *this;
}

Fixture& Fixture::edit_header(std::function<void(FileHeader&)> edit) {
  header_edits_.push_back(std::move(edit));
  return *this;
}

Fixture& Fixture::edit_table(int t, std::function<void(GroupTable&)> edit) {
  // Declares the table if needed and keeps an offset fixed earlier.
  table(t, tables_.at(static_cast<std::size_t>(t)).value_or(std::nullopt));
  table_edits_.emplace_back(t, std::move(edit));
  return *this;
}

Fixture& Fixture::damage(Damage d) {
  damage_.push_back(std::move(d));
  return *this;
}

// Places tables in index order right after the file header, then records in the order they were
// added. Items with a fixed offset do not move the cursor, so they may overlap others on purpose.
// An offset of 0 means the table is absent.
Fixture::Layout Fixture::layout() const {
  Layout l;
  l.table_at.assign(TABLE_COUNT, 0);
  std::uint32_t cursor = FILE_HEADER_SIZE;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const auto& decl = tables_[static_cast<std::size_t>(t)];
    if (!decl) continue;
    if (*decl) {
      l.table_at[t] = **decl;
    } else {
      l.table_at[t] = cursor;
      cursor += GROUP_TABLE_SIZE;
    }
  }
  for (const FixtureRecord& r : records_) {
    if (r.at) {
      l.record_at.push_back(*r.at);
    } else {
      l.record_at.push_back(cursor);
      // A record with 10 bytes of data moves the cursor by RECORD_HEADER_SIZE + 10.
      cursor += static_cast<std::uint32_t>(RECORD_HEADER_SIZE + r.data.size());
    }
  }
  return l;
}

// Computed afresh from the current declarations. Declaring another table without a fixed offset,
// also through record(), moves the records placed automatically, so ask once the tables are
// settled.
std::uint32_t Fixture::record_offset(std::size_t index) const { return layout().record_at.at(index); }
std::uint32_t Fixture::table_offset(int t) const { return layout().table_at.at(static_cast<std::size_t>(t)); }

// Overwrites what is there and fills any gap with zeros, so where items overlap, the one placed
// last wins.
static void place(std::vector<std::uint8_t>& file, std::size_t at, const std::uint8_t* bytes, std::size_t n) {
  if (file.size() < at + n) file.resize(at + n, 0);
  std::copy(bytes, bytes + n, file.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<std::uint8_t> Fixture::build() const {
  const Layout l = layout();
  FileHeader h;
  h.signature = FILE_SIGNATURE;
  h.version = FILE_VERSION;
  for (int t = 0; t < TABLE_COUNT; ++t) h.group_index[t] = l.table_at[t];

  std::vector<GroupTable> tables(TABLE_COUNT);
  std::vector<std::size_t> chain;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const FixtureRecord& r = records_[i];
    if (r.in_slot) {
      // slot_length lets a test store a length that disagrees with the record's data.
      tables[r.table].slots[r.slot] = {l.record_at[i], r.slot_length.value_or(static_cast<std::uint16_t>(r.data.size()))};
    }
    if (r.on_chain) chain.push_back(i);
  }
  h.record_count = static_cast<std::uint32_t>(chain.size());
  if (!chain.empty()) {
    h.first_record = l.record_at[chain.front()];
    h.last_record = l.record_at[chain.back()];
  }
  for (std::size_t i : chain) {
    if (records_[i].status != 0) {
      // The first chain record with a nonzero status becomes first_deleted. Sizes include record
      // headers: two such records of 10 and 20 bytes add up to 30 + 2 * RECORD_HEADER_SIZE.
      if (h.first_deleted == 0) h.first_deleted = l.record_at[i];
      h.deleted_size += static_cast<std::uint32_t>(records_[i].data.size() + RECORD_HEADER_SIZE);
    }
  }
  // Edits come after the derived values, so they can override them, and before the checksums, so
  // the edited parts still match theirs.
  for (const auto& e : header_edits_) e(h);
  for (const auto& [t, e] : table_edits_) e(tables[t]);

  std::vector<std::uint8_t> file(FILE_HEADER_SIZE, 0);
  for (int t = 0; t < TABLE_COUNT; ++t) {
    // A table whose header entry an edit set to 0 is not written. With any other edited entry it
    // is still written at its laid-out place, so the header can point elsewhere.
    if (h.group_index[t] == 0 || l.table_at[t] == 0) continue;
    tables[t].crc = tables[t].compute_crc();
    const GroupTable::Bytes b = tables[t].encode();
    place(file, l.table_at[t], b.data(), b.size());
  }
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const FixtureRecord& r = records_[i];
    RecordHeader rh;
    rh.record_id = r.record_id.value_or(make_record_id(r.table, r.slot));
    rh.version = r.version;
    rh.status = r.status;
    // Neighbours are looked up in the chain, not in records_: if record 1 is off the chain, record
    // 0 links to record 2. Records off the chain get 0 for both links unless overridden.
    const auto pos = std::find(chain.begin(), chain.end(), i);
    std::uint32_t next = 0, prev = 0;
    if (pos != chain.end()) {
      if (pos + 1 != chain.end()) next = l.record_at[*(pos + 1)];
      if (pos != chain.begin()) prev = l.record_at[*(pos - 1)];
    }
    rh.next = r.next.value_or(next);
    rh.prev = r.prev.value_or(prev);
    rh.crc = r.crc.value_or(crc32_update(r.data.data(), r.data.size(), 0));
    const RecordHeader::Bytes b = rh.encode();
    place(file, l.record_at[i], b.data(), b.size());
    if (!r.data.empty()) place(file, l.record_at[i] + RECORD_HEADER_SIZE, r.data.data(), r.data.size());
  }
  // Replaces any crc a header edit has set; a wrong one has to be made with damage, as
  // wrong_header_crc does.
  h.crc = h.compute_crc();
  const FileHeader::Bytes hb = h.encode();
  // The header goes in last, so a record or table fixed at a low offset cannot overwrite it.
  place(file, 0, hb.data(), hb.size());
  // Runs on the finished bytes in the order added, with no checksum redone afterwards.
  for (const Damage& d : damage_) d(file);
  return file;
}

Damage truncate_to(std::size_t size) {
  // The minimum keeps this from growing a file that is already shorter.
  return [size](std::vector<std::uint8_t>& f) { f.resize(std::min(size, f.size())); };
}
Damage put_byte(std::size_t at, std::uint8_t value) {
  return [at, value](std::vector<std::uint8_t>& f) {
    if (f.size() <= at) f.resize(at + 1, 0);
    f[at] = value;
  };
}
Damage put_u16_at(std::size_t at, std::uint16_t value) {
  return [at, value](std::vector<std::uint8_t>& f) {
    if (f.size() < at + 2) f.resize(at + 2, 0);
    put_u16(f.data() + at, value);
  };
}
Damage put_u32_at(std::size_t at, std::uint32_t value) {
  return [at, value](std::vector<std::uint8_t>& f) {
    if (f.size() < at + 4) f.resize(at + 4, 0);
    put_u32(f.data() + at, value);
  };
}
Damage wrong_header_crc() {
  // XOR with a nonzero constant is sure to change the stored value, whatever it was. The file must
  // reach at least 116 bytes, as nothing is resized here.
  return [](std::vector<std::uint8_t>& f) { put_u32(f.data() + 112, get_u32(f.data() + 112) ^ 0x5A5A5A5Au); };
}
Damage wrong_table_crc(std::uint32_t table_at) {
  return [table_at](std::vector<std::uint8_t>& f) {
    put_u32(f.data() + table_at + 772, get_u32(f.data() + table_at + 772) ^ 0x0BADF00Du);
  };
}
// Changes one header field and then recomputes the header checksum over the new bytes, so a reader
// finds the odd value and not a checksum mismatch.
static Damage resealed(std::size_t at, std::uint16_t value) {
  return [at, value](std::vector<std::uint8_t>& f) {
    put_u16(f.data() + at, value);
    put_u32(f.data() + 112, crc32_update(f.data(), HEADER_CRC_SPAN, 0));
  };
}
Damage resealed_signature(std::uint16_t value) { return resealed(0, value); }
Damage resealed_version(std::uint16_t value) { return resealed(2, value); }

std::vector<std::uint8_t> with_empty_table_appended(std::vector<std::uint8_t> file, int table) {
  if (file.size() < FILE_HEADER_SIZE) return file;
  // The table will start at the present end of the file, so the size is read before the insert
  // below. The entry for table 2 sits at 24 + 4 * 2 = 32.
  put_u32(file.data() + 24 + 4 * table, static_cast<std::uint32_t>(file.size()));
  // Has to follow the change to the index entry, which would otherwise leave the header with an
  // outdated checksum.
  put_u32(file.data() + 112, crc32_update(file.data(), HEADER_CRC_SPAN, 0));
  GroupTable empty;
  empty.crc = empty.compute_crc();
  const GroupTable::Bytes bytes = empty.encode();
  file.insert(file.end(), bytes.begin(), bytes.end());
  return file;
}

TempDir::TempDir() {
#if defined(_WIN32)
  // No mkdtemp: names are drawn until one is free.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("kalvero-test-" + std::to_string(random()));
    // Returns false when the name is already taken, and the loop then draws another.
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "kalvero-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away permissions on the directory; without them its contents could not
  // be removed. Errors go to ec because a destructor should not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// The stream closes on return, so the caller can open the returned path at once.
std::string TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string p = (path_ / name).string();
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

// Gives an empty vector for a file that cannot be opened, the same as for an empty one; a caller
// that cares must check existence itself.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kalvero::test
