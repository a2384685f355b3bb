#include "report/json_writer.h"

namespace kalvero {

void JsonWriter::string(std::string_view s) {
  separate();
  out_.put('"');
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
  out_.put('"');
}

void JsonWriter::hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  separate();
  out_.put('"');
  char chunk[256];
  std::size_t used = 0;
  for (const std::uint8_t b : bytes) {
    chunk[used++] = kDigits[b >> 4];
    chunk[used++] = kDigits[b & 0xF];
    if (used == sizeof chunk) {
      out_.write(chunk, used);
      used = 0;
    }
  }
  out_.write(chunk, used);
  out_.put('"');
}

}  // namespace kalvero
