#include "decode/field.h"

#include <cstring>

namespace kalvero {

std::string_view RecordBytes::text(std::uint64_t pos, std::uint64_t max_width) const {
  if (pos >= size_) return {};
  std::uint64_t limit = size_ - pos;
  if (max_width != 0 && max_width < limit) limit = max_width;
  const auto* start = data_ + pos;
  const void* nul = std::memchr(start, 0, static_cast<std::size_t>(limit));
  std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start)
                      : static_cast<std::size_t>(limit);
  return std::string_view(reinterpret_cast<const char*>(start), n);
}

static unsigned width_of(FieldKind kind) {
  switch (kind) {
    case FieldKind::U8:
    case FieldKind::S8:
      return 1;
    case FieldKind::U16:
    case FieldKind::S16:
      return 2;
    case FieldKind::U32:
    case FieldKind::S32:
      return 4;
  }
  return 4;
}

std::uint32_t read_field(const RecordBytes& data, std::uint64_t pos, FieldKind kind) {
  switch (kind) {
    case FieldKind::U8:
      return data.u8(pos);
    case FieldKind::S8:
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(data.u8(pos))));
    case FieldKind::U16:
      return data.u16(pos);
    case FieldKind::S16:
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(data.s16(pos)));
    case FieldKind::U32:
    case FieldKind::S32:
      return data.u32(pos);
  }
  return 0;
}

bool print_field(Output& out, const RecordBytes& data, std::uint64_t base, const FieldRow& row,
                 std::uint32_t& offset) {
  const std::uint64_t pos = base + row.pos;
  // A field is as wide as its length column, even where its value is read
  // from fewer bytes.
  const unsigned need = row.size > width_of(row.kind) ? row.size : width_of(row.kind);
  if (!data.holds(pos, need)) return false;
  const std::uint32_t v = read_field(data, pos, row.kind);
  const unsigned long at = offset;
  switch (row.kind) {
    case FieldKind::U8:
    case FieldKind::U16:
      out.printf(row.format, at, static_cast<unsigned int>(v));
      break;
    case FieldKind::S8:
    case FieldKind::S16:
      out.printf(row.format, at, static_cast<int>(static_cast<std::int32_t>(v)));
      break;
    case FieldKind::U32:
      out.printf(row.format, at, static_cast<unsigned long>(v));
      break;
    case FieldKind::S32:
      out.printf(row.format, at, static_cast<long>(static_cast<std::int32_t>(v)));
      break;
  }
  if (row.annotate != nullptr) row.annotate(out, v);
  offset += row.size;
  return true;
}

bool print_fields(Output& out, const RecordBytes& data, std::uint64_t base,
                  std::span<const FieldRow> rows, std::uint32_t& offset) {
  for (const FieldRow& row : rows) {
    if (!print_field(out, data, base, row, offset)) return false;
  }
  return true;
}

// Returns the conversion after skipping flags and width, or nullptr; `p` is
// left after it.
static bool next_conversion(const char*& p, std::string_view& conv) {
  while (*p != '\0') {
    if (*p != '%') {
      ++p;
      continue;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    const char* start = p++;
    while (*p == '-' || *p == '0' || *p == '+' || *p == ' ' || *p == '#') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == 'l') ++p;
    if (*p == '\0') return false;
    ++p;
    conv = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  }
  return false;
}

static bool conversion_matches(std::string_view conv, FieldKind kind) {
  const char last = conv.back();
  const bool is_long = conv.size() >= 2 && conv[conv.size() - 2] == 'l';
  switch (kind) {
    case FieldKind::U8:
    case FieldKind::U16:
      return !is_long && (last == 'u' || last == 'x');
    case FieldKind::S8:
    case FieldKind::S16:
      return !is_long && last == 'd';
    case FieldKind::U32:
      return is_long && (last == 'u' || last == 'x');
    case FieldKind::S32:
      return is_long && last == 'd';
  }
  return false;
}

bool field_row_is_consistent(const FieldRow& row) {
  const char* p = row.format;
  std::string_view conv;
  if (!next_conversion(p, conv) || conv != "%-7lu") return false;
  if (!next_conversion(p, conv) || !conversion_matches(conv, row.kind)) return false;
  if (next_conversion(p, conv)) return false;
  const std::string_view f(row.format);
  const bool ends_line = !f.empty() && f.back() == '\n';
  return ends_line == (row.annotate == nullptr);
}

const char* lookup_name(std::span<const ValueName> names, std::uint32_t value, const char* fallback) {
  for (const ValueName& n : names) {
    if (n.value == value) return n.text;
  }
  return fallback;
}

}  // namespace kalvero
