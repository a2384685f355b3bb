#include "decode/dispatch.h"

#include "decode/decoders.h"

namespace kalvero {

namespace {

// Options slots 0 to 36; the slots above have no decoder.
constexpr PlainDecoderFn kOptionsDecoders[37] = {
    decode_font_list,         // 0  Font
    decode_device_mode,       // 1  Printer Device Mode
    decode_device_names,      // 2  Printer Device Names
    decode_icon_bar,          // 3  Quick Icon
    decode_frame_rect,        // 4  Frame Position
    decode_frame_rect,        // 5  Opt Max Set
    decode_control_list,      // 6  Mail Option
    decode_control_list,      // 7  Message Option
    decode_control_list,      // 8  Folder Option
    decode_control_list,      // 9  Confirmation
    decode_control_list,      // 10 Set Password
    decode_control_list,      // 11 Notify Inbox
    decode_control_list,      // 12 Notify Folder
    decode_control_list,      // 13 Notify BBoard
    decode_control_list,      // 14 Attachment Path
    decode_control_list,      // 15 Save Path
    decode_control_list,      // 16 Archive Path
    decode_control_list,      // 17 Import Path
    decode_control_list,      // 18 Font Option
    decode_control_list,      // 19 Spell Check
    decode_control_list,      // 20 Print Option
    decode_control_list,      // 21 Save Option
    decode_control_list,      // 22 Rule Option
    decode_control_list,      // 23 Prepare Option
    decode_meid,              // 24 Last Rule MEID
    decode_date,              // 25 Last Run Rule Date
    decode_time,              // 26 Last Run Rule Time
    decode_date,              // 27 Empty Msg Log Date
    decode_date,              // 28 Empty Trash Date
    decode_user_name,         // 29 User Name
    decode_post_office_path,  // 30 Post Office Name
    nullptr,                  // 31 Phone Prefix
    decode_control_list,      // 32 Admin Tools
    decode_date,              // 33 Backup Mailbox Date
    decode_date,              // 34 Check Mailbox Date
    decode_date,              // 35 Optimize Mailbox Date
    nullptr,                  // 36 Forms Path
};

// View kinds 0 to 7.
constexpr DecoderChoice kViewDecoders[8] = {
    {decode_pane_info, nullptr},        // 0 Pane Info
    {nullptr, decode_window_position},  // 1 Window Position
    {nullptr, decode_column_info},      // 2 Column Info
    {nullptr, decode_column_info},      // 3 Search Column Info
    {nullptr, decode_sort_order},       // 4 Sort Order Info
    {nullptr, decode_collapsed_row},    // 5 Collapsed Row
    {nullptr, decode_collapsed_row},    // 6 Search Collapsed Row
    {nullptr, nullptr},                 // 7 has no name
};

}  // namespace

DecoderChoice choose_decoder(int table, int slot) {
  if (table == 0) {
    if (slot < 0 || slot > 36) return {};
    return {kOptionsDecoders[slot], nullptr};
  }
  return kViewDecoders[slot & 7];
}

void decode_record(FieldSink& sink, int table, int slot, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& offset) {
  const DecoderChoice decoder = choose_decoder(table, slot);
  if (decoder.plain != nullptr) decoder.plain(sink, data, length, offset);
  if (decoder.view != nullptr) decoder.view(sink, data, length, static_cast<std::uint16_t>(table), offset);
}

}  // namespace kalvero
