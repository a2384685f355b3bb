// PLACEHOLDER: replaced by the decoder unit.
#include "decode/decoders.h"

namespace kalvero {

void decode_meid(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}
void decode_date(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}
void decode_time(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}
void decode_user_name(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}
void decode_post_office_path(Output&, const std::uint8_t*, std::uint32_t, std::uint32_t&) {}

}  // namespace kalvero
