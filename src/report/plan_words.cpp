/*
 * Describes the changes of a write plan in words: which structure a change touches, why it is
 * made, its bytes in hex and the plan's total size. change_what recognizes a structure by the
 * offset and length of the change, consulting the header both as it is and as the plan leaves it.
 * What fits no known structure is given as a byte range.
 */
#include "report/plan_words.h"

#include <algorithm>

#include "decode/headers.h"
#include "format/geometry.h"

namespace kalvero {

namespace {

// The table the header names at `offset`, or -1.
int table_at(const FileHeader& header, std::uint32_t offset) {
  for (int t = 0; t < TABLE_COUNT; ++t) {
    // A table offset that is zero or negative as a signed number counts as no table, so it can
    // never match.
    if (as_signed(header.group_index[t]) > 0 && header.group_index[t] == offset) return t;
  }
  return -1;
}

// The header as the plan leaves it.
FileHeader header_after(const WritePlan& plan, const FileHeader& before) {
  for (const PlanChange& c : plan.changes) {
    // Only a change that replaces the whole header, at offset 0 and of full size, is decoded;
    // without one the header stays as it was.
    if (c.offset != 0 || c.new_bytes.size() != FILE_HEADER_SIZE) continue;
    FileHeader::Bytes bytes{};
    std::copy(c.new_bytes.begin(), c.new_bytes.end(), bytes.begin());
    return FileHeader::decode(bytes);
  }
  return before;
}

}  // namespace

std::string change_what(const WritePlan& plan, const PlanChange& change, const FileHeader& header) {
  const std::size_t length = change.new_bytes.size();
  if (change.offset == 0 && length == FILE_HEADER_SIZE) return "file header";
  if (length == GROUP_TABLE_SIZE) {
    int table = table_at(header, change.offset);
    // A table the plan puts at a new offset is not in the old header, so the header after the plan
    // is asked next.
    if (table < 0) table = table_at(header_after(plan, header), change.offset);
    if (table >= 0) {
      return "table " + std::to_string(table) + " (" + table_names(table).group + ")";
    }
  }
  // A record header's words, 6 bytes into it: the status word, or the
  // status word and both links. The change names the record it belongs to.
  if (change.record && change.offset >= RECORD_WORDS_AT && (length == RECORD_STATUS_SIZE || length == RECORD_WORDS_SIZE)) {
    // Steps back from the words to the start of the record: a change at 1030 belongs to the record
    // at 1024. The offset test above keeps this subtraction from wrapping.
    const std::string at = " of the record at " + std::to_string(change.offset - RECORD_WORDS_AT);
    return (length == RECORD_STATUS_SIZE ? "status" : "status and links") + at;
  }
  // The range includes its last byte, so 4 bytes at 100 read as 100 to 103. The sum is made in 64
  // bits so that it cannot wrap near the top of a 32-bit offset.
  const std::uint64_t last = std::uint64_t{change.offset} + length - 1;
  std::string words = "bytes " + std::to_string(change.offset) + " to " + std::to_string(last);
  if (change.offset >= plan.size_before) words += ", past the end of the file";
  return words;
}

std::string change_reason(const PlanChange& change) {
  const std::string operation(operation_name(change.operation));
  if (change.code.empty()) return operation;
  return operation + " (" + change.code + ")";
}

std::string hex_bytes(std::span<const std::uint8_t> bytes, std::size_t limit) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const std::size_t n = std::min(bytes.size(), limit);
  // Room for two digits a byte and the three dots that mark a cut: 0a ff 01 with limit 2 gives
  // 0aff...
  out.reserve(2 * n + 3);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

std::uint64_t plan_bytes(const WritePlan& plan) {
  std::uint64_t n = 0;
  // Bytes covered by two changes count twice, as this adds up lengths and not distinct offsets.
  for (const PlanChange& c : plan.changes) n += c.new_bytes.size();
  return n;
}

}  // namespace kalvero
