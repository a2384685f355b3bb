#include <gtest/gtest.h>

#include <string>

#include "decode/decoders.h"
#include "decode/dispatch.h"

namespace kalvero {
namespace {

// Which decoder prints the data of each Options slot; nullptr: no data lines.
constexpr PlainDecoderFn kOptionsSlots[37] = {
    decode_font_list,        decode_device_mode,      decode_device_names,  decode_icon_bar,
    decode_frame_rect,       decode_frame_rect,       decode_control_list,  decode_control_list,  // 4-7
    decode_control_list,     decode_control_list,     decode_control_list,  decode_control_list,  // 8-11
    decode_control_list,     decode_control_list,     decode_control_list,  decode_control_list,  // 12-15
    decode_control_list,     decode_control_list,     decode_control_list,  decode_control_list,  // 16-19
    decode_control_list,     decode_control_list,     decode_control_list,  decode_control_list,  // 20-23
    decode_meid,             decode_date,             decode_time,          decode_date,          // 24-27
    decode_date,             decode_user_name,        decode_post_office_path,                    // 28-30
    nullptr,                                                                                      // 31 Phone Prefix
    decode_control_list,                                                                          // 32 Admin Tools
    decode_date,             decode_date,             decode_date,                                // 33-35
    nullptr,                                                                                      // 36 Forms Path
};

TEST(Dispatch, OptionsSlotsChooseTheirDecoder) {
  for (int slot = 0; slot < 128; ++slot) {
    SCOPED_TRACE("Options slot " + std::to_string(slot));
    const DecoderChoice d = choose_decoder(0, slot);
    EXPECT_EQ(d.plain, slot <= 36 ? kOptionsSlots[slot] : nullptr);
    EXPECT_EQ(d.view, nullptr);
  }
}

// View kinds 0 to 7; Pane Info takes no table number, the others do.
struct ViewKind {
  const char* name;
  PlainDecoderFn plain;
  ViewDecoderFn view;
};
constexpr ViewKind kViewKinds[8] = {
    {"Pane Info", decode_pane_info, nullptr},
    {"Window Position", nullptr, decode_window_position},
    {"Column Info", nullptr, decode_column_info},
    {"Search Column Info", nullptr, decode_column_info},
    {"Sort Order Info", nullptr, decode_sort_order},
    {"Collapsed Row", nullptr, decode_collapsed_row},
    {"Search Collapsed Row", nullptr, decode_collapsed_row},
    {"(kind 7)", nullptr, nullptr},
};

TEST(Dispatch, ViewSlotsChooseByKindInEveryTable) {
  // The family bits and the mobile bit play no part, nor does the table.
  for (int table = 1; table < 16; ++table) {
    for (int slot = 0; slot < 128; ++slot) {
      const ViewKind& k = kViewKinds[slot % 8];
      SCOPED_TRACE("table " + std::to_string(table) + " slot " + std::to_string(slot) + ": " + k.name);
      const DecoderChoice d = choose_decoder(table, slot);
      EXPECT_EQ(d.plain, k.plain);
      EXPECT_EQ(d.view, k.view);
    }
  }
}

TEST(Dispatch, NamedExamples) {
  // Table 1 slot 8 (mobile Pane Info) is decoded as Pane Info.
  EXPECT_EQ(choose_decoder(1, 8).plain, decode_pane_info);
  // Table 9 slot 35 is Content Search Column Info.
  EXPECT_EQ(choose_decoder(9, 35).view, decode_column_info);
  EXPECT_EQ(choose_decoder(9, 35).plain, nullptr);
  // Kind 7, plain or mobile, has no decoder.
  for (int slot : {7, 15, 95, 127}) {
    EXPECT_EQ(choose_decoder(4, slot).plain, nullptr);
    EXPECT_EQ(choose_decoder(4, slot).view, nullptr);
  }
}

}  // namespace
}  // namespace kalvero
