// Builds configuration files from a short description, for tests.
//
//   Fixture f;
//   f.record({.table = 0, .slot = 0, .data = font_bytes});
//   f.record({.table = 2, .slot = 42, .data = cols, .at = 5000});
//   f.damage(truncate_to(300));
//   std::vector<uint8_t> bytes = f.build();
//
// The header goes at offset 0; tables without a position follow it in table
// order, then records without a position in the order given. Records are
// linked into the chain in the order given; counts, the deleted total and all
// CRCs are computed. Edits to the header and tables run after that and before
// the CRCs; damage runs last, on the finished bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/format.h"

namespace kalvero::test {

struct FixtureRecord {
  int table = 0;
  int slot = 0;
  std::vector<std::uint8_t> data = {};
  std::optional<std::uint32_t> at = std::nullopt;  // file offset of the RecordHeader
  std::uint16_t status = 0;
  std::uint16_t version = 1;
  std::optional<std::uint32_t> record_id = std::nullopt;  // default: table * 4096 + slot
  std::optional<std::uint32_t> next = std::nullopt;  // default: the chain
  std::optional<std::uint32_t> prev = std::nullopt;
  std::optional<std::uint32_t> crc = std::nullopt;  // default: CRC of the data
  std::optional<std::uint16_t> slot_length = std::nullopt;  // default: data size
  bool in_slot = true;   // false: on the chain only, as a deleted record is
  bool on_chain = true;
};

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

class Fixture {
 public:
  // Declares a table present, optionally at a fixed offset.
  Fixture& table(int t, std::optional<std::uint32_t> at = {});
  // Adds a record; its table is declared present.
  Fixture& record(FixtureRecord r);
  // Runs after the layout, before the CRCs are computed.
  Fixture& edit_header(std::function<void(FileHeader&)> edit);
  Fixture& edit_table(int t, std::function<void(GroupTable&)> edit);
  // Runs on the finished bytes.
  Fixture& damage(Damage d);

  std::vector<std::uint8_t> build() const;
  // Where build() puts each record's header and each table.
  std::uint32_t record_offset(std::size_t index) const;
  std::uint32_t table_offset(int t) const;

 private:
  struct Layout {
    std::vector<std::uint32_t> table_at;   // 0 = absent
    std::vector<std::uint32_t> record_at;
  };
  Layout layout() const;

  std::vector<std::optional<std::optional<std::uint32_t>>> tables_ =
      std::vector<std::optional<std::optional<std::uint32_t>>>(TABLE_COUNT);
  std::vector<FixtureRecord> records_;
  std::vector<std::function<void(FileHeader&)>> header_edits_;
  std::vector<std::pair<int, std::function<void(GroupTable&)>>> table_edits_;
  std::vector<Damage> damage_;
};

// Damage kinds.
Damage truncate_to(std::size_t size);
Damage put_byte(std::size_t at, std::uint8_t value);
Damage put_u16_at(std::size_t at, std::uint16_t value);
Damage put_u32_at(std::size_t at, std::uint32_t value);
Damage wrong_header_crc();
Damage wrong_table_crc(std::uint32_t table_at);
// Changes the signature or version and re-seals the header's CRC, so the
// field itself is the only fault.
Damage resealed_signature(std::uint16_t value);
Damage resealed_version(std::uint16_t value);

// What version 1.0's deletion made of a file when it addressed a table the
// file lacks: an empty table appended at the end, the header naming it.
std::vector<std::uint8_t> with_empty_table_appended(std::vector<std::uint8_t> file, int table);

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file in the directory and returns its full path.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace kalvero::test
