#include "report/json_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kalvero {

namespace {

// The two digits of every byte.
constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  constexpr char kDigits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    pairs[static_cast<std::size_t>(2 * b)] = kDigits[b >> 4];
    pairs[static_cast<std::size_t>(2 * b + 1)] = kDigits[b & 0xF];
  }
  return pairs;
}();

}  // namespace

void JsonWriter::string(std::string_view s) {
  separate();
  out_.put('"');
  escaped(s);
  out_.put('"');
}

void JsonWriter::escaped(std::string_view s) {
  std::size_t run = 0;  // the start of the bytes not yet written
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.write(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_.write("\\\"", 2);
        break;
      case '\\':
        out_.write("\\\\", 2);
        break;
      case '\b':
        out_.write("\\b", 2);
        break;
      case '\f':
        out_.write("\\f", 2);
        break;
      case '\n':
        out_.write("\\n", 2);
        break;
      case '\r':
        out_.write("\\r", 2);
        break;
      case '\t':
        out_.write("\\t", 2);
        break;
      default: {
        static constexpr char kDigits[] = "0123456789abcdef";
        const char escape[6] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 0xF]};
        out_.write(escape, sizeof escape);
        break;
      }
    }
  }
  out_.write(s.data() + run, s.size() - run);
}


void JsonWriter::number_field_head(std::uint64_t offset, std::uint64_t length, std::string_view name,
                                   std::int64_t value) {
  const auto copy = [](char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  };
  char* p = out_.reserve(name.size() + 3 * kMaxDigits + 64);
  p = separate_into(p);
  *p++ = '{';
  if (depth_ + 1 < kMaxDepth) ++depth_;
  first_[depth_] = false;  // the members below are out
  p = copy(p, "\"offset\":");
  p = put_decimal(p, offset);
  p = copy(p, ",\"length\":");
  p = put_decimal(p, length);
  p = copy(p, ",\"name\":\"");
  p = copy(p, name);
  p = copy(p, "\",\"value\":");
  p = put_signed(p, value);
  out_.commit(p);
}

void JsonWriter::field_tail(std::span<const char* const> note_parts, std::string_view joiner,
                            std::span<const std::uint8_t> raw) {
  if (!note_parts.empty()) {
    out_.write(",\"note\":\"", 9);
    for (std::size_t i = 0; i < note_parts.size(); ++i) {
      if (i > 0) escaped(joiner);
      escaped(note_parts[i]);
    }
    out_.put('"');
  }
  constexpr std::size_t kInline = 64;
  if (raw.size() > kInline) {
    out_.put(',');
    out_.write("\"raw\":", 6);
    after_key_ = true;
    hex(raw);
    end_object();
    return;
  }
  char* p = out_.reserve(2 * kInline + 16);
  std::memcpy(p, ",\"raw\":\"", 8);
  p += 8;
  for (const std::uint8_t b : raw) {
    std::memcpy(p, &kHexPairs[2 * std::size_t{b}], 2);
    p += 2;
  }
  *p++ = '"';
  *p++ = '}';
  out_.commit(p);
  if (depth_ > 0) --depth_;
  after_key_ = false;
}

void JsonWriter::hex(std::span<const std::uint8_t> bytes) {
  separate();
  out_.put('"');
  // Written straight into the output buffer, a bounded piece at a time.
  constexpr std::size_t kPiece = 1024;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kPiece);
    char* p = out_.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(p, &kHexPairs[2 * std::size_t{bytes[i]}], 2);
      p += 2;
    }
    out_.commit(p);
    bytes = bytes.subspan(n);
  }
  out_.put('"');
}

}  // namespace kalvero
