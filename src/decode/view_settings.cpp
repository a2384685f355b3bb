// PLACEHOLDER: replaced by the decoder unit.
#include "decode/decoders.h"

namespace kalvero {

void decode_window_position(Output&, const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t&) {}
void decode_column_info(Output&, const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t&) {}
void decode_sort_order(Output&, const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t&) {}
void decode_collapsed_row(Output&, const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t&) {}

}  // namespace kalvero
