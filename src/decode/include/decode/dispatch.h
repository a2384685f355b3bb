// Which decoder walks a record's data: Options records by slot, view
// records by view kind (the slot's low three bits, so a mobile slot shares
// the decoder of its plain twin).
#pragma once

#include <cstdint>

#include "decode/field.h"

namespace kalvero {

using PlainDecoderFn = void (*)(FieldSink&, const std::uint8_t*, std::uint32_t, std::uint32_t&);
using ViewDecoderFn = void (*)(FieldSink&, const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t&);

// At most one of the two is set; neither means the record has no data lines.
struct DecoderChoice {
  PlainDecoderFn plain = nullptr;
  ViewDecoderFn view = nullptr;
};

DecoderChoice choose_decoder(int table, int slot);

// Runs the record's decoder, if it has one, on its data bytes.
void decode_record(FieldSink& sink, int table, int slot, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& offset);

}  // namespace kalvero
