// PLACEHOLDER: replaced by the decoder unit.
#include "decode/decoders.h"

namespace kalvero {

void decode_icon_bar(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}
void decode_frame_rect(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}

}  // namespace kalvero
