// Writes the example configuration file examples/dorvel.cfg: the settings a
// client would have saved after some weeks of use.
//
//   make_example <output path>
//
// Layout: the 116-byte header at 0, the sixteen group tables back to back
// after it (table t at 116 + 776 t), then the records, each a 20-byte record
// header and its data, one after another with no gaps. Every Options slot 0
// to 36 holds a record; tables 1 to 6, 9 and 15 hold view layouts, some of
// them in mobile slots. Two records are deleted: still on the chain with
// status 0xFFFF, their slots cleared, counted in the header. The records lie
// in the file in a shuffled order (fixed seed), not in table order; the chain
// links them in file order. Everything is derived from the constants below,
// so every run writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "format/format.h"

namespace {

using kalvero::FileHeader;
using kalvero::GroupTable;
using kalvero::RecordHeader;

// ---------------------------------------------------------------------------
// A little-endian byte writer.

class Bytes {
 public:
  Bytes& u8(unsigned v) {
    b_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& s16(int v) { return u16(static_cast<unsigned>(v) & 0xFFFF); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // A text padded with NULs to a fixed field width.
  Bytes& fixed_text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    return *this;
  }
  // A text and its NUL.
  Bytes& c_text(const std::string& s) { return fixed_text(s, s.size() + 1); }
  Bytes& append(const Bytes& other) {
    b_.insert(b_.end(), other.b_.begin(), other.b_.end());
    return *this;
  }
  std::size_t size() const { return b_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return b_; }

 private:
  std::vector<std::uint8_t> b_;
};

struct Rect {
  int left, top, right, bottom;
};

Bytes& put_rect(Bytes& b, const Rect& r) { return b.s16(r.left).s16(r.top).s16(r.right).s16(r.bottom); }

// ---------------------------------------------------------------------------
// Options records (table 0).

// One LOGFONT entry, 50 bytes.
struct Font {
  int height;  // negative: character height in logical units
  int width, escapement, orientation;
  unsigned weight;
  unsigned italic, underline, strike_out, char_set;
  unsigned out_precision, clip_precision, quality, pitch_and_family;
  std::string face_name;
};

Bytes font_list() {
  constexpr unsigned ANSI_CHARSET = 0, OUT_STROKE_PRECIS = 3, CLIP_STROKE_PRECIS = 2, DRAFT_QUALITY = 1;
  constexpr unsigned VARIABLE_PITCH = 2, FIXED_PITCH = 1, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30;
  const Font fonts[] = {
      // message lists: 10 point
      {-13, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DRAFT_QUALITY,
       VARIABLE_PITCH | FF_SWISS, "Arial"},
      // message text: 10 point, fixed pitch
      {-13, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DRAFT_QUALITY,
       FIXED_PITCH | FF_MODERN, "Courier New"},
      // printed headers: 12 point bold
      {-16, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DRAFT_QUALITY,
       VARIABLE_PITCH | FF_ROMAN, "Times New Roman"},
  };
  Bytes b;
  for (const Font& f : fonts) {
    b.s16(f.height).s16(f.width).s16(f.escapement).s16(f.orientation).u16(f.weight);
    b.u8(f.italic).u8(f.underline).u8(f.strike_out).u8(f.char_set);
    b.u8(f.out_precision).u8(f.clip_precision).u8(f.quality).u8(f.pitch_and_family);
    b.fixed_text(f.face_name, 32);
  }
  return b;
}

// The printer's private bytes that follow the 68-byte device mode.
Bytes printer_driver_extra() {
  Bytes b;
  b.fixed_text("OL60", 4);  // driver signature
  b.u16(2);                 // private layout version
  b.u16(4096);              // printer memory, KB
  b.u16(3);                 // print density
  b.u16(0);                 // page protection off
  b.u16(0);                 // economy mode off
  b.u16(9);                 // tray 1 paper: A4
  b.u16(9);                 // tray 2 paper: A4
  b.u16(1);                 // output bin: face down
  b.u16(600);               // X resolution
  b.u16(60);                // job timeout, seconds
  b.fixed_text("", 24);     // reserved by the driver
  return b;
}

Bytes device_mode() {
  constexpr std::uint32_t DM_ORIENTATION = 0x0001, DM_PAPERSIZE = 0x0002, DM_SCALE = 0x0010, DM_COPIES = 0x0100,
                          DM_DEFAULTSOURCE = 0x0200, DM_PRINTQUALITY = 0x0400, DM_DUPLEX = 0x1000,
                          DM_YRESOLUTION = 0x2000, DM_TTOPTION = 0x4000;
  const Bytes extra = printer_driver_extra();
  Bytes b;
  b.fixed_text("Office Laser 600", 32);  // Device Name
  b.u16(0x030A);                         // Spec Version
  b.u16(0x0103);                         // Driver Version
  b.u16(68);                             // Size
  b.u16(static_cast<unsigned>(extra.size()));  // Driver Extra
  b.u32(DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_DUPLEX |
        DM_YRESOLUTION | DM_TTOPTION);  // Fields
  b.s16(1);     // Orientation: portrait
  b.s16(9);     // Paper Size: A4
  b.s16(2970);  // Paper Length, tenths of a millimetre
  b.s16(2100);  // Paper Width
  b.s16(100);   // Scale, percent
  b.s16(1);     // Copies
  b.s16(7);     // Default Source: automatic
  b.s16(600);   // Print Quality, dots per inch
  b.s16(1);     // Color: monochrome
  b.s16(1);     // Duplex: simplex
  b.s16(600);   // Y Resolution
  b.s16(2);     // True Type Option: download as soft fonts
  return b.append(extra);
}

Bytes device_names() {
  const std::string driver = "OFFLASER", device = "Office Laser 600", output = "LPT1:";
  const unsigned driver_at = 8;
  const unsigned device_at = driver_at + static_cast<unsigned>(driver.size()) + 1;
  const unsigned output_at = device_at + static_cast<unsigned>(device.size()) + 1;
  Bytes b;
  b.u16(driver_at).u16(device_at).u16(output_at);
  b.u16(1);  // Default: the default printer
  b.c_text(driver).c_text(device).c_text(output);
  return b;
}

Bytes icon_bar() {
  constexpr std::uint32_t TOP = 0x08, TEXT = 0x20, ENABLED = 0x10000000;
  constexpr int LAST_TOP = 2, MONITOR_MEDIUM = 2;
  Bytes b;
  b.s16(0).s16(0);     // x, y
  b.s16(792).s16(30);  // cx, cy
  b.u32(TOP | TEXT | ENABLED);
  put_rect(b, {140, 96, 560, 154});  // Floating Rect
  b.s16(LAST_TOP);
  b.s16(MONITOR_MEDIUM);
  return b;
}

Bytes frame_rect(const Rect& r) {
  Bytes b;
  return put_rect(b, r);
}

// One control of an option dialog: a value, or a text kept in the extended
// data area after the control table.
struct Control {
  unsigned control_class;  // 0x80 standard; 0x81 always carries a text
  unsigned id;
  unsigned value = 0;       // used when the control has no text
  const char* text = nullptr;
};

constexpr unsigned STANDARD = 0x80, EDIT = 0x81, SPIN = 0x85;

Control value(unsigned id, unsigned v) { return {STANDARD, id, v, nullptr}; }
Control edit(unsigned id, const char* text) { return {EDIT, id, 0, text}; }

Bytes control_list(const std::vector<Control>& controls) {
  Bytes table, texts;
  for (const Control& c : controls) {
    const bool has_text = c.text != nullptr;
    const std::string text = has_text ? c.text : "";
    table.u8(c.control_class).u8(0);
    table.u16(c.id);
    table.u8(has_text ? static_cast<unsigned>(text.size()) : 0).u8(0);
    table.u16(has_text ? static_cast<unsigned>(texts.size()) : c.value);
    if (has_text) texts.c_text(text);
  }
  Bytes b;
  b.u16(static_cast<unsigned>(table.size()));  // Record Length: the control table's bytes
  return b.append(table).append(texts);
}

Bytes meid(std::int32_t v) {
  Bytes b;
  return b.u32(static_cast<std::uint32_t>(v));
}

// Day of the week, 0 = Sunday.
unsigned weekday(int year, int month, int day) {
  static const int shift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return static_cast<unsigned>((year + year / 4 - year / 100 + year / 400 + shift[month - 1] + day) % 7);
}

Bytes date(int year, int month, int day) {
  Bytes b;
  return b.u8(static_cast<unsigned>(day)).u8(static_cast<unsigned>(month)).u8(static_cast<unsigned>(year - 1900))
      .u8(weekday(year, month, day));
}

Bytes time_of_day(int hours, int minutes, int seconds) {
  Bytes b;
  return b.u8(static_cast<unsigned>(seconds)).u8(static_cast<unsigned>(minutes)).u8(static_cast<unsigned>(hours))
      .u8(0);  // hundredths
}

Bytes text(const std::string& s) {
  Bytes b;
  return b.c_text(s);
}

// ---------------------------------------------------------------------------
// View layout records (tables 1 to 15).

constexpr int NO_ANCHOR = -1, PARENT = -2;   // pane rectangle values
constexpr int COMPUTED = -2;                 // slider rectangle value
constexpr int NO_SLIDER = -1;                // slider adjacent index
constexpr unsigned NO_LIMIT = 0xFFFF;        // slider range

struct Pane {
  unsigned style;  // 0x01 tile to adjacent slider, 0x02 anchored, 0x04 scalable
  Rect bounds, anchor, anchor_offset;
  int window;
};

struct Slider {
  unsigned type, style;  // 0x01 horizontal, 0x02 vertical
  Rect bounds;
  unsigned min_range, max_range;
  Rect adjacent;  // pane indices on each side
  unsigned default_position;
};

struct PaneLayout {
  int max_panes;
  int min_x, min_y, cur_x, cur_y;
  unsigned focus_window, focus_vlm;
  std::vector<Pane> panes;
  std::vector<Slider> sliders;
};

Bytes pane_info(const PaneLayout& p) {
  const unsigned pane_list = 22;
  const unsigned slider_list = pane_list + 28 * static_cast<unsigned>(p.panes.size());
  Bytes b;
  b.s16(p.max_panes).s16(static_cast<int>(p.panes.size())).s16(static_cast<int>(p.sliders.size()));
  b.u16(pane_list).u16(slider_list);
  b.s16(p.min_x).s16(p.min_y).s16(p.cur_x).s16(p.cur_y);
  b.u16(p.focus_window).u16(p.focus_vlm);
  for (const Pane& pane : p.panes) {
    b.u16(pane.style);
    put_rect(b, pane.bounds);
    put_rect(b, pane.anchor);
    put_rect(b, pane.anchor_offset);
    b.s16(pane.window);
  }
  for (const Slider& s : p.sliders) {
    b.u8(s.type).u8(s.style);
    put_rect(b, s.bounds);
    b.u16(s.min_range).u16(s.max_range);
    put_rect(b, s.adjacent);
    b.u16(s.default_position);
  }
  return b;
}

constexpr unsigned MAXIMIZED = 0x0001;

Bytes window_position(const Rect& bounds, const Rect& offset, unsigned status) {
  Bytes b;
  put_rect(b, bounds);
  put_rect(b, offset);
  return b.u16(status);
}

// Column type codes.
enum ColumnType : int {
  TEXT_COLUMN = 1, ICON = 6, SORT_ICON = 10, FROM = 11, DATE = 12, SIZE = 13, SUBJECT = 14, NAME = 15,
  LOCATION = 16, LAST_LOGIN = 17, COMMENTS = 18, CONTAINER = 19, ADDRESS = 23,
  // Codes 20 to 22 (and their mobile forms 40 to 42) name message counts and
  // folder paths in the Mailbox, and address book columns everywhere else.
  MSG_COUNT_OR_NAME = 20, NEW_MSGS_OR_LOCATION = 21, PATH_OR_LAST_LOGIN = 22,
  MOBILE_NAME = 40, MOBILE_LOCATION = 41, MOBILE_LAST_LOGIN = 42,
};

struct Column {
  unsigned left, right;  // the column's edges; every column spans one row
  int type;
  int flags;  // 1 sortable, 2 the current sort key
  std::uint32_t meid;
  const char* title;
};

Bytes column_info(const std::vector<Column>& columns) {
  constexpr unsigned TOP = 0, BOTTOM = 18;
  Bytes b;
  for (const Column& c : columns) {
    b.u16(c.left).u16(c.right).u16(TOP).u16(BOTTOM);  // stored Left, Right, Top, Bottom
    b.u8(static_cast<unsigned>(c.type)).u8(static_cast<unsigned>(c.flags));
    b.u32(c.meid);
    b.u32(0);  // HME: no handle while the view is closed
    b.fixed_text(c.title, 32);
  }
  return b;
}

Bytes sort_order(bool ascending) {
  Bytes b;
  return b.u16(ascending ? 1 : 0);
}

Bytes collapsed_row(std::uint32_t rows) {
  Bytes b;
  return b.u32(rows).u32(0);
}

// Slot numbers of view tables: family in bits 4 to 6, mobile in bit 3, view
// kind in bits 0 to 2.
enum Family { GENERIC = 0, CONTAINER_FAMILY = 1, CONTENT = 2, HEADER = 3 };
enum Kind { PANES = 0, WINDOW = 1, COLUMNS = 2, SEARCH_COLUMNS = 3, SORT = 4, COLLAPSED = 5, SEARCH_COLLAPSED = 6 };
constexpr int slot(Family f, Kind k, bool mobile = false) { return f * 16 + (mobile ? 8 : 0) + k; }

enum Table { OPTIONS = 0, MAILBOX = 1, ADDRESS_BOOK = 2, ADDRESS_DIALOG = 3, SEARCH = 4, RULES = 5, MESSAGE = 6,
             RULE_EDITOR = 9, LIST = 15 };

// ---------------------------------------------------------------------------
// The records of the file.

struct Record {
  int table;
  int slot;
  Bytes data;
  int deleted = 0;  // 0 in use; 1, 2: deleted first, second
};

std::vector<Record> all_records() {
  std::vector<Record> r;
  auto add = [&r](int table, int s, Bytes data, int deleted = 0) { r.push_back({table, s, std::move(data), deleted}); };

  // Options, slots 0 to 36.
  add(OPTIONS, 0, font_list());
  add(OPTIONS, 1, device_mode());
  add(OPTIONS, 2, device_names());
  add(OPTIONS, 3, icon_bar());
  add(OPTIONS, 4, frame_rect({22, 18, 1002, 744}));  // Frame Position
  add(OPTIONS, 5, frame_rect({-4, -4, 1028, 772}));  // Opt Max Set
  add(OPTIONS, 6, control_list({value(100, 1), value(101, 1), value(102, 0), value(104, 1), value(105, 0),
                                value(107, 1), value(108, 1), value(109, 1), value(169, 1)}));  // Mail Option
  add(OPTIONS, 7, control_list({value(112, 1), value(113, 0), value(115, 1), value(118, 1), value(121, 1),
                                value(126, 1), value(131, 1), value(132, 0), value(134, 1), value(137, 1),
                                value(138, 1)}));  // Message Option
  add(OPTIONS, 8, control_list({value(140, 1), value(141, 1), value(142, 1), edit(143, "30"), value(147, 1),
                                edit(148, "7"), edit(149, "11/22/96")}));  // Folder Option
  add(OPTIONS, 9, control_list({value(180, 0), value(181, 0), value(182, 1), value(183, 1), value(184, 1),
                                value(185, 0), value(186, 1), value(187, 1), value(188, 1), value(189, 0),
                                value(190, 1), value(191, 0)}));  // Confirmation
  add(OPTIONS, 10, control_list({value(230, 0), edit(231, ""), edit(232, ""), edit(234, "")}));  // Set Password
  add(OPTIONS, 11, control_list({value(210, 1), edit(211, "New mail has arrived"), value(212, 1), edit(213, "5"),
                                 value(214, 1), value(215, 0), value(216, 1), value(220, 1),
                                 {SPIN, 221, 10, nullptr}}));  // Notify Inbox
  add(OPTIONS, 12, control_list({value(212, 1), edit(213, "15"), value(214, 0), value(216, 1)}));  // Notify Folder
  add(OPTIONS, 13, control_list({value(212, 0), edit(213, "60"), edit(217, "URGENT"), value(219, 1)}));  // BBoard
  add(OPTIONS, 14, control_list({value(160, 0), edit(161, "C:\\DORVEL\\ATTACH"), value(162, 1),
                                 value(163, 0)}));  // Attachment Path
  add(OPTIONS, 15, control_list({value(160, 1), edit(161, "C:\\DORVEL\\SAVED"), value(162, 0),
                                 value(163, 1)}));  // Save Path
  add(OPTIONS, 16, control_list({value(160, 2), edit(161, "F:\\MAIL\\ARCHIVE\\HVELDT"), value(162, 0),
                                 value(163, 0)}));  // Archive Path
  add(OPTIONS, 17, control_list({value(160, 0), edit(161, "A:\\"), value(162, 1), value(163, 0)}));  // Import Path
  add(OPTIONS, 18, control_list({value(250, 2), edit(252, "Courier New"), edit(253, "Regular"), edit(254, "10"),
                                 value(255, 0)}));  // Font Option
  add(OPTIONS, 19, control_list({edit(270, "C:\\DORVEL\\SPELL"), value(271, 2),
                                 edit(272, "C:\\DORVEL\\SPELL\\USER.DIC"), edit(274, "English (UK)")}));  // Spell
  add(OPTIONS, 20, control_list({value(124, 0), value(137, 1), value(1, 1)}));  // Print Option
  add(OPTIONS, 21, control_list({value(118, 1), value(119, 0), edit(150, "Sent Items")}));  // Save Option
  add(OPTIONS, 22, control_list({value(280, 1), value(281, 1), edit(283, "64"), edit(286, "Rule:"),
                                 edit(287, "C:\\DORVEL\\RULES.LOG")}));  // Rule Option
  add(OPTIONS, 23, control_list({value(120, 0), value(122, 1), value(126, 1), value(128, 1), value(170, 1),
                                 value(155, 0)}));  // Prepare Option
  add(OPTIONS, 24, meid(0x0002A61C));  // Last Rule MEID
  add(OPTIONS, 25, date(1996, 12, 9));  // Last Run Rule Date
  add(OPTIONS, 26, time_of_day(16, 42, 7));  // Last Run Rule Time
  add(OPTIONS, 27, date(1996, 11, 22));  // Empty Msg Log Date
  add(OPTIONS, 28, date(1996, 12, 2));  // Empty Trash Date
  add(OPTIONS, 29, text("Hanna Veldt"));  // User Name
  add(OPTIONS, 30, text("\\\\MAILHUB\\DORVEL\\PO1"));  // Post Office Name
  add(OPTIONS, 31, text("9,"));  // Phone Prefix: the outside line
  add(OPTIONS, 32, control_list({value(300, 1), edit(301, "7"), value(302, 1), edit(303, "14"), value(304, 0),
                                 edit(305, "30")}));  // Admin Tools
  add(OPTIONS, 33, date(1996, 12, 6));   // Backup Mailbox Date
  add(OPTIONS, 34, date(1996, 11, 29));  // Check Mailbox Date
  add(OPTIONS, 35, date(1996, 11, 8));   // Optimize Mailbox Date
  add(OPTIONS, 36, text("C:\\DORVEL\\FORMS"));  // Forms Path

  // Mailbox: folders on the left, messages on the right.
  add(MAILBOX, slot(GENERIC, PANES),
      pane_info({4, 240, 160, 780, 520, 0x1F40, 3,
                 {{0x0001, {0, 0, 196, 520}, {PARENT, PARENT, NO_ANCHOR, PARENT}, {0, 0, NO_ANCHOR, 0}, 0x1F44},
                  {0x0005, {200, 0, 780, 520}, {NO_ANCHOR, PARENT, PARENT, PARENT}, {NO_ANCHOR, 0, 0, 0}, 0x1F48}},
                 {{0x02, 0x02, {196, COMPUTED, 200, COMPUTED}, 120, 600, {0, NO_SLIDER, 1, NO_SLIDER}, 196}}}));
  add(MAILBOX, slot(GENERIC, WINDOW), window_position({0, 0, 780, 520}, {0, 0, 0, 0}, MAXIMIZED));
  add(MAILBOX, slot(CONTAINER_FAMILY, COLUMNS),
      column_info({{0, 120, CONTAINER, 1, 0x00010001, "Folder"},
                   {120, 160, MSG_COUNT_OR_NAME, 1, 0x00010002, "Total"},
                   {160, 196, NEW_MSGS_OR_LOCATION, 1, 0x00010003, "New"}}));
  add(MAILBOX, slot(CONTAINER_FAMILY, COLLAPSED), collapsed_row(0x00000014));
  add(MAILBOX, slot(CONTENT, COLUMNS),
      column_info({{0, 18, ICON, 0, 0x00020001, "Status"},
                   {18, 170, FROM, 1, 0x00020002, "From"},
                   {170, 460, SUBJECT, 1, 0x00020003, "Subject"},
                   {460, 540, DATE, 3, 0x00020004, "Date"},
                   {540, 580, SIZE, 1, 0x00020005, "Size"}}));
  add(MAILBOX, slot(CONTENT, SORT), sort_order(false));  // newest first
  add(MAILBOX, slot(GENERIC, WINDOW, true),  // Mobile Directory Dialog
      window_position({60, 40, 460, 340}, {0, 0, 0, 0}, 0));

  // Address Book: address books on the left, entries on the right.
  add(ADDRESS_BOOK, slot(GENERIC, PANES),
      pane_info({4, -1, -1, 640, 420, 0x2260, 1,
                 {{0x0001, {0, 0, 160, 420}, {PARENT, PARENT, NO_ANCHOR, PARENT}, {0, 0, NO_ANCHOR, 0}, 0x2264},
                  {0x0004, {164, 0, 640, 420}, {NO_ANCHOR, PARENT, PARENT, PARENT}, {NO_ANCHOR, 0, 0, 0}, 0x2268}},
                 {{0x02, 0x02, {160, COMPUTED, 164, COMPUTED}, 80, NO_LIMIT, {0, NO_SLIDER, 1, NO_SLIDER}, 160}}}));
  add(ADDRESS_BOOK, slot(GENERIC, WINDOW), window_position({40, 30, 680, 450}, {0, 0, 0, 0}, 0));
  add(ADDRESS_BOOK, slot(CONTAINER_FAMILY, COLUMNS), column_info({{0, 160, CONTAINER, 1, 0x00030001, "Books"}}));
  add(ADDRESS_BOOK, slot(CONTENT, COLUMNS),
      column_info({{0, 150, NAME, 3, 0x00040001, "Name"},
                   {150, 340, ADDRESS, 1, 0x00040002, "Address"},
                   {340, 420, LOCATION, 1, 0x00040003, "Location"},
                   {420, 476, COMMENTS, 0, 0x00040004, "Comments"}}));
  add(ADDRESS_BOOK, slot(CONTENT, SORT), sort_order(true));
  add(ADDRESS_BOOK, slot(CONTAINER_FAMILY, COLLAPSED), collapsed_row(0x00000002));
  add(ADDRESS_BOOK, slot(GENERIC, PANES, true),  // Mobile Address Book: one pane
      pane_info({2, 200, 120, 320, 240, 0x2290, 1,
                 {{0x0004, {0, 0, 320, 240}, {PARENT, PARENT, PARENT, PARENT}, {0, 0, 0, 0}, 0x2294}},
                 {}}));
  add(ADDRESS_BOOK, slot(CONTENT, COLUMNS, true),
      column_info({{0, 120, MOBILE_NAME, 1, 0x00050001, "Name"},
                   {120, 220, MOBILE_LOCATION, 1, 0x00050002, "Location"},
                   {220, 320, MOBILE_LAST_LOGIN, 0, 0x00050003, "Last Login"}}));

  // Address Dialog.
  add(ADDRESS_DIALOG, slot(GENERIC, WINDOW), window_position({120, 80, 560, 400}, {8, 8, 8, 8}, 0));
  add(ADDRESS_DIALOG, slot(CONTENT, COLUMNS),
      column_info({{0, 160, NAME, 3, 0x00060001, "Name"}, {160, 420, ADDRESS, 1, 0x00060002, "Address"}}));
  add(ADDRESS_DIALOG, slot(GENERIC, WINDOW, true),  // Mobile Mailbox
      window_position({0, 0, 320, 240}, {0, 0, 0, 0}, MAXIMIZED));
  add(ADDRESS_DIALOG, slot(GENERIC, COLUMNS, true),
      column_info({{0, 100, FROM, 1, 0x00070001, "From"},
                   {100, 250, SUBJECT, 1, 0x00070002, "Subject"},
                   {250, 320, DATE, 3, 0x00070003, "Date"}}));

  // Search: the old result columns were replaced by search columns.
  add(SEARCH, slot(GENERIC, WINDOW), window_position({80, 60, 700, 480}, {0, 0, 0, 0}, 0));
  add(SEARCH, slot(CONTENT, COLUMNS),
      column_info({{0, 150, FROM, 1, 0x00080001, "From"}, {150, 400, SUBJECT, 1, 0x00080002, "Subject"}}), 1);
  add(SEARCH, slot(CONTENT, SEARCH_COLUMNS),
      column_info({{0, 140, FROM, 1, 0x00090001, "From"},
                   {140, 380, SUBJECT, 1, 0x00090002, "Subject"},
                   {380, 460, DATE, 3, 0x00090003, "Date"},
                   {460, 620, CONTAINER, 1, 0x00090004, "Folder"}}));
  add(SEARCH, slot(CONTENT, SEARCH_COLLAPSED), collapsed_row(0x00000001));

  // Rules: a single pane.
  add(RULES, slot(GENERIC, PANES),
      pane_info({1, 300, 200, 560, 360, 0x2A10, 1,
                 {{0x0004, {0, 0, 560, 360}, {PARENT, PARENT, PARENT, PARENT}, {0, 0, 0, 0}, 0x2A14}},
                 {}}));
  add(RULES, slot(GENERIC, WINDOW), window_position({100, 70, 660, 430}, {0, 0, 0, 0}, 0));
  add(RULES, slot(CONTENT, COLUMNS),
      column_info({{0, 24, SORT_ICON, 0, 0x000A0001, "On"},
                   {24, 220, NAME, 3, 0x000A0002, "Rule"},
                   {220, 400, TEXT_COLUMN, 1, 0x000A0003, "Event"},
                   {400, 560, COMMENTS, 0, 0x000A0004, "Description"}}));
  add(RULES, slot(CONTENT, SORT), sort_order(true));

  // Message: the header above the text.
  add(MESSAGE, slot(GENERIC, PANES),
      pane_info({3, -1, -2, 700, 500, 0x3304, 2,
                 {{0x0001, {0, 0, 700, 120}, {PARENT, PARENT, PARENT, NO_ANCHOR}, {0, 0, 0, NO_ANCHOR}, 0x3308},
                  {0x0005, {0, 124, 700, 500}, {PARENT, NO_ANCHOR, PARENT, PARENT}, {0, NO_ANCHOR, 0, 0}, 0x330C}},
                 {{0x01, 0x01, {COMPUTED, 120, COMPUTED, 124}, 48, 0xFFFE, {NO_SLIDER, 0, NO_SLIDER, 1}, 120}}}));
  add(MESSAGE, slot(GENERIC, WINDOW), window_position({30, 24, 730, 524}, {16, 16, 16, 16}, 0));
  add(MESSAGE, slot(HEADER, WINDOW), window_position({30, 24, 730, 144}, {0, 0, 0, 0}, 0), 2);
  add(MESSAGE, slot(HEADER, COLUMNS),
      column_info({{0, 170, TEXT_COLUMN, 0, 0x000B0001, "To"},
                   {170, 340, FROM, 0, 0x000B0002, "From"},
                   {340, 440, DATE, 0, 0x000B0003, "Date"},
                   {440, 700, SUBJECT, 0, 0x000B0004, "Subject"}}));
  add(MESSAGE, slot(GENERIC, WINDOW, true),  // Mobile Store
      window_position({0, 0, 320, 240}, {0, 0, 0, 0}, MAXIMIZED));

  // Rule Editor and List.
  add(RULE_EDITOR, slot(GENERIC, WINDOW), window_position({140, 100, 620, 460}, {0, 0, 0, 0}, 0));
  add(LIST, slot(GENERIC, WINDOW), window_position({160, 120, 560, 420}, {0, 0, 0, 0}, 0));
  add(LIST, slot(CONTENT, COLUMNS),
      column_info({{0, 150, MSG_COUNT_OR_NAME, 3, 0x000C0001, "Member"}, {150, 400, ADDRESS, 1, 0x000C0002, "Address"}}));
  return r;
}

// The order in which the records lie in the file: a Fisher-Yates shuffle
// driven by a fixed linear congruential sequence.
std::vector<std::size_t> file_order(std::size_t n) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::uint32_t state = 20021996;
  for (std::size_t i = n; i > 1; --i) {
    state = state * 1664525u + 1013904223u;
    const std::size_t j = (state >> 8) % i;
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

// ---------------------------------------------------------------------------
// Assembling the file.

std::vector<std::uint8_t> build_file() {
  const std::vector<Record> records = all_records();
  const std::vector<std::size_t> order = file_order(records.size());

  const std::uint32_t tables_at = kalvero::FILE_HEADER_SIZE;
  const std::uint32_t first_record =
      tables_at + static_cast<std::uint32_t>(kalvero::TABLE_COUNT * kalvero::GROUP_TABLE_SIZE);

  // Where each record's header lies, in file order.
  std::vector<std::uint32_t> at(records.size());
  std::uint32_t pos = first_record;
  for (std::size_t k = 0; k < order.size(); ++k) {
    at[k] = pos;
    pos += static_cast<std::uint32_t>(kalvero::RECORD_HEADER_SIZE + records[order[k]].data.size());
  }
  const std::uint32_t file_size = pos;

  FileHeader header;
  header.signature = kalvero::FILE_SIGNATURE;
  header.version = kalvero::FILE_VERSION;
  header.record_count = static_cast<std::uint32_t>(records.size());
  header.first_record = at.front();
  header.last_record = at.back();
  for (int t = 0; t < kalvero::TABLE_COUNT; ++t)
    header.group_index[t] = tables_at + static_cast<std::uint32_t>(t * kalvero::GROUP_TABLE_SIZE);
  header.next_table_offset = first_record;

  std::vector<GroupTable> tables(kalvero::TABLE_COUNT);
  std::vector<std::uint8_t> file(file_size, 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Record& r = records[order[k]];
    const std::vector<std::uint8_t>& data = r.data.bytes();
    RecordHeader h;
    h.record_id = kalvero::make_record_id(r.table, r.slot);
    h.version = 1;
    h.status = r.deleted ? 0xFFFF : 0;
    h.next = k + 1 < order.size() ? at[k + 1] : 0;
    h.prev = k > 0 ? at[k - 1] : 0;
    h.crc = kalvero::crc32_update(data.data(), data.size(), 0);
    const RecordHeader::Bytes hb = h.encode();
    std::copy(hb.begin(), hb.end(), file.begin() + at[k]);
    std::copy(data.begin(), data.end(), file.begin() + at[k] + kalvero::RECORD_HEADER_SIZE);
    if (r.deleted) {
      // A deleted record keeps its place and links; its slot is cleared.
      header.deleted_size += static_cast<std::uint32_t>(kalvero::RECORD_HEADER_SIZE + data.size());
      if (r.deleted == 1) header.first_deleted = at[k];
    } else {
      tables[r.table].slots[r.slot] = {at[k], static_cast<std::uint16_t>(data.size())};
    }
  }

  header.crc = header.compute_crc();
  const FileHeader::Bytes head = header.encode();
  std::copy(head.begin(), head.end(), file.begin());
  for (int t = 0; t < kalvero::TABLE_COUNT; ++t) {
    tables[t].crc = tables[t].compute_crc();
    const GroupTable::Bytes tb = tables[t].encode();
    std::copy(tb.begin(), tb.end(), file.begin() + header.group_index[t]);
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example <output path>\n");
    return 2;
  }
  const std::vector<std::uint8_t> file = build_file();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
