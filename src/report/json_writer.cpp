/*
 * Writes JSON string values into out_, as escaped text or as hex digits. Both forms call
 * separate() before the opening quote, so a value is set off from what precedes it ahead of its
 * first byte.
 */
#include "report/json_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kalvero {

void JsonWriter::fault(const char* what) { throw std::logic_error(what); }

void JsonWriter::string(std::string_view s) {
  separate();
  out_.put('"');
  escaped(s);
  out_.put('"');
}

void JsonWriter::escaped(std::string_view s) {
  std::size_t run = 0;  // the start of the bytes not yet written
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
    // would be taken for control bytes; as it is, they pass through unchanged.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Sends the plain bytes waiting before this one. For a"b the quote at index 1 flushes a, run
    // becomes 2, and the write after the loop sends b.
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
        // The table holds two characters for each byte value, so byte 0x01 reads entries 2 and 3.
        const std::size_t pair = 2 * std::size_t{c};
        const char escape[6] = {'\\', 'u', '0', '0', json_detail::kHexPairs[pair], json_detail::kHexPairs[pair + 1]};
        out_.write(escape, sizeof escape);
        break;
      }
    }
  }
  out_.write(s.data() + run, s.size() - run);
}

void JsonWriter::hex(std::span<const std::uint8_t> bytes) {
  separate();
  out_.put('"');
  // Written straight into the output buffer, a bounded piece at a time.
  constexpr std::size_t kPiece = 1024;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kPiece);
    out_.commit(hex_into(out_.reserve(2 * n), bytes.first(n)));
    bytes = bytes.subspan(n);
  }
  out_.put('"');
}

}  // namespace kalvero
