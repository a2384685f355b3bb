// The record data decoders. Each hands one record's data to a FieldSink as
// typed fields, starting at the running offset (the record's file offset +
// 20) and advancing it field by field. A decoder hands on nothing but the
// record's fields: the heading before them and the trailer after them belong
// to the record dump.
//
// `data` holds exactly `length` bytes: as many data bytes as could be read
// from the file, which may be fewer than the record's slot says. Decoders
// never read outside them (see decode/field.h for the shared rule).
#pragma once

#include <cstdint>

#include "decode/field.h"

namespace kalvero {

// Options, slot 0: Font.
void decode_font_list(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 1: Printer Device Mode.
void decode_device_mode(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 2: Printer Device Names.
void decode_device_names(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 3: Quick Icon.
void decode_icon_bar(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slots 4 and 5: Frame Position, Opt Max Set.
void decode_frame_rect(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slots 6 to 23 and 32: the option dialogs' control lists.
void decode_control_list(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 24.
void decode_meid(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slots 25, 27, 28, 33, 34, 35.
void decode_date(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 26.
void decode_time(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 29.
void decode_user_name(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Options, slot 30.
void decode_post_office_path(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);

// View records of tables 1 to 15, by view kind (the slot's low three bits).
// Kind 0: Pane Info.
void decode_pane_info(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset);
// Kind 1: Window Position.
void decode_window_position(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t table,
                            std::uint32_t& offset);
// Kinds 2 and 3: Column Info, Search Column Info.
void decode_column_info(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t table,
                        std::uint32_t& offset);
// Kind 4: Sort Order Info.
void decode_sort_order(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t table,
                       std::uint32_t& offset);
// Kinds 5 and 6: Collapsed Row, Search Collapsed Row.
void decode_collapsed_row(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t table,
                          std::uint32_t& offset);

}  // namespace kalvero
