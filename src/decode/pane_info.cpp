// PLACEHOLDER: replaced by the decoder unit.
#include "decode/decoders.h"

namespace kalvero {

void decode_pane_info(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}

}  // namespace kalvero
