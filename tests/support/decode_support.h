// Runs one decoder on a few bytes and returns the text the text printer
// makes of the fields it hands on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "io/output.h"
#include "report/text_printer.h"

namespace kalvero::test {

using PlainDecoder = void (*)(FieldSink&, const std::uint8_t*, std::uint32_t, std::uint32_t&);
using ViewDecoder = void (*)(FieldSink&, const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t&);

struct Decoded {
  std::string text;
  std::uint32_t offset;  // the running offset after the decoder returned
};

// Runs `call(sink, data, length, offset)` on a copy of the bytes in a buffer
// of exactly their size, so AddressSanitizer catches any read past it.
template <typename Call>
Decoded run_on_exact_copy(const std::vector<std::uint8_t>& bytes, std::uint32_t offset, Call call) {
  StringSink sink;
  Decoded d;
  {
    Output out(&sink);
    TextPrinter printer(out);
    std::vector<std::uint8_t> exact(bytes);
    const std::uint8_t* p = exact.empty() ? nullptr : exact.data();
    d.offset = offset;
    call(printer, p, static_cast<std::uint32_t>(exact.size()), d.offset);
    out.flush();
  }
  d.text = sink.text;
  return d;
}

inline Decoded run_decoder(PlainDecoder fn, const std::vector<std::uint8_t>& bytes, std::uint32_t offset = 520) {
  return run_on_exact_copy(bytes, offset, fn);
}

inline Decoded run_view_decoder(ViewDecoder fn, const std::vector<std::uint8_t>& bytes, std::uint16_t table,
                                std::uint32_t offset = 520) {
  return run_on_exact_copy(bytes, offset, [&](FieldSink& sink, const std::uint8_t* p, std::uint32_t n, std::uint32_t& o) {
    fn(sink, p, n, table, o);
  });
}

// Little-endian byte builders for test data.
class Bytes {
 public:
  Bytes& u8(std::uint8_t v) { b_.push_back(v); return *this; }
  Bytes& u16(std::uint16_t v) { u8(static_cast<std::uint8_t>(v)); return u8(static_cast<std::uint8_t>(v >> 8)); }
  Bytes& u32(std::uint32_t v) { u16(static_cast<std::uint16_t>(v)); return u16(static_cast<std::uint16_t>(v >> 16)); }
  Bytes& text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    return *this;
  }
  Bytes& cstr(const std::string& s) { for (char c : s) u8(static_cast<std::uint8_t>(c)); return u8(0); }
  Bytes& zeros(std::size_t n) { b_.insert(b_.end(), n, 0); return *this; }
  std::vector<std::uint8_t> take() const { return b_; }
  operator std::vector<std::uint8_t>() const { return b_; }
  std::size_t size() const { return b_.size(); }

 private:
  std::vector<std::uint8_t> b_;
};

}  // namespace kalvero::test
