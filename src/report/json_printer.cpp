#include "report/json_printer.h"

#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "format/catalog.h"
#include "format/text_bytes.h"
#include "report/field_lines.h"
#include "report/json_writer.h"
#include "report/plan_words.h"
#include "report/repair.h"

namespace kalvero {

namespace {

// --- Texts -------------------------------------------------------------------------

void append_code_point(std::string& out, std::uint32_t c) {
  // Four bytes hold the longest UTF-8 sequence. The returned length bounds the append, so no
  // terminating zero is needed.
  char utf8[4];
  out.append(utf8, utf8_encode(c, utf8));
}


// True when every byte is printable ASCII other than a quote or a
// backslash: the text is its own JSON string.
bool plain_ascii(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up fail too: in a field's text they are Windows-1252 and have to be
    // converted first.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

// The opening of a group's object up to its index: {"group":"<label>","index":
std::string_view group_head(GroupKind kind) {
  // Built once, on the first call, so that opening a group writes one ready-made piece. The views
  // handed out point into these strings, which last as long as the program.
  static const auto heads = [] {
    constexpr GroupKind kinds[] = {GroupKind::FontEntry, GroupKind::Control, GroupKind::ControlText,
                                   GroupKind::Pane,      GroupKind::Slider,  GroupKind::Column};
    std::array<std::string, std::size(kinds)> made;
    for (const GroupKind k : kinds) {
      // The array's size comes from the list but the place comes from the enumerator's value, so
      // the listed kinds have to be numbered from 0 without gaps. A new kind has to be added to
      // the list as well.
      made[static_cast<std::size_t>(k)] = std::string("{\"group\":\"") + group_label(k) + "\",\"index\":";
    }
    return made;
  }();
  const auto i = static_cast<std::size_t>(kind);
  // A kind beyond the list gives an empty view instead of a read past the array.
  return i < heads.size() ? std::string_view(heads[i]) : std::string_view();
}

// --- The document's own members ----------------------------------------------------

// The members every document opens with: its format, the program, and the
// command it is the document of.
void write_head(JsonWriter& w, const char* command) {
  w.key<"schema">();
  w.plain(kJsonFormat);
  w.key<"program">();
  {
    const JsonWriter::Object program(w);
    w.key<"name">();
    w.plain("KALVERO");
    w.key<"version">();
    w.plain(kProgramVersion);
  }
  w.key<"command">();
  w.plain(command);
}

// {"path","size"}: a path from the command line, as UTF-8 whatever its
// bytes, and the size of its file, null when it is not known.
void write_path_and_size(JsonWriter& w, std::string_view path, std::optional<std::uint64_t> size,
                         std::string& scratch) {
  const JsonWriter::Object file(w);
  w.key<"path">();
  scratch.clear();
  append_utf8_repaired(scratch, path);
  w.string(scratch);
  w.key<"size">();
  if (size) {
    w.number(*size);
  } else {
    w.null();
  }
}

// "file": the run's file and its size, or null for a run without one.
void write_file_member(JsonWriter& w, const std::optional<std::string>& path, std::optional<std::uint64_t> size,
                       std::string& scratch) {
  w.key<"file">();
  if (path) {
    write_path_and_size(w, *path, size, scratch);
  } else {
    w.null();
  }
}

// The document's last members: the help, when the run shows the usage text,
// and the result: the outcome and exit status, and the message in the text
// report's words without its last line break. The usage text is the
// document's help, not its message.
void write_result(JsonWriter& w, const RunOutcome& outcome, std::string& scratch) {
  std::string message;
  if (outcome.message == MessageId::Usage || outcome.message == MessageId::UsageError) {
    w.key<"help">();
    w.string(message_text(*outcome.message).text);
  } else if (outcome.message) {
    message = message_words(*outcome.message, outcome.args, ArgsShown::AsGiven);
    if (!message.empty() && message.back() == '\n') message.pop_back();
  }
  w.key<"result">();
  const JsonWriter::Object result(w);
  w.key<"outcome">();
  // A run with nothing more to say went as asked.
  w.plain(outcome.message ? message_text(*outcome.message).outcome : "ok");
  w.key<"exit">();
  w.number(outcome.exit_status);
  if (outcome.dry_run) {
    w.key<"dry_run">();
    w.boolean(true);
  }
  if (!message.empty()) {
    w.key<"message">();
    scratch.clear();
    append_utf8_repaired(scratch, message);
    w.string(scratch);
  }
}

// --- The lines of the structures' reports ---------------------------------------------

// The fields of a line, by name, in the order the line holds them (see
// decode/headers.h); Count is how many a whole line holds.
enum class IndexEntryField : std::uint8_t {
  Table,   // where the table lies, under its group's name
  Length,  // the table's length
  Count
};
enum class SlotField : std::uint8_t {
  Record,  // the record's offset, at the slot's position, under the slot's type name
  Length,  // the record's data length
  Count
};
enum class DeletedField : std::uint8_t { Position, RecordId, Status, Next, Prev, Length, Count };
// A table's reserved word or its CRC, each a line of its own.
enum class TableWordField : std::uint8_t { Value, Count };

// A line's fields reached by their names.
template <typename Name>
class Line {
 public:
  explicit Line(std::span<const Field> fields) : fields_(fields) {}
  // True when the line holds every field its names name, and no more.
  bool whole() const { return fields_.size() == static_cast<std::size_t>(Name::Count); }
  // Expects whole().
  const Field& operator[](Name name) const { return fields_[static_cast<std::size_t>(name)]; }

 private:
  std::span<const Field> fields_;
};

// The top-level arrays a walk fills as it goes.
enum class Section : std::uint8_t { None, Tables, Records, Deleted, Problems, Differences, Repairs };

class JsonPrinter final : public RunPrinter {
 public:
  explicit JsonPrinter(Output& out) : out_(out), w_(out) {}

  // --- Fields -----------------------------------------------------------------------

  void field(const Field& f) override { field_object(f); }

  // The field's object; inline in field(), the call a dump makes for most of
  // what it writes.
  [[gnu::always_inline]] void field_object(const Field& f) {
    const FieldRow& row = *f.row;
    // A number with a name longer than kMaxPlainName goes on to other_field(), whose default case
    // writes it.
    if (kind_traits(row.kind).number && row.name_size <= JsonWriter::kMaxPlainName) {
      // A number, the bulk of a dump: its first members in one run.
      w_.number_field_head(f.offset, f.length, row.bare_label(), f.number);
      field_tail(f);
      return;
    }
    // The cheap tests stand first: the kind and both sizes are checked before plain_ascii() reads
    // the whole text.
    if (row.kind == FieldKind::Text && row.name_size <= JsonWriter::kMaxPlainName &&
        f.text.size() <= JsonWriter::kMaxPlainText &&
        plain_ascii(f.text)) {
      // Most texts need neither converting nor escaping.
      w_.text_field_head(f.offset, f.length, row.bare_label(), f.text);
      field_tail(f);
      return;
    }
    other_field(f);
  }

  // Texts, dates, times and blocks.
  void other_field(const Field& f) {
    const FieldRow& row = *f.row;
    w_.field_head(f.offset, f.length, row.bare_label());
    switch (row.kind) {
      case FieldKind::Text:
        scratch_.clear();
        append_windows_1252(scratch_, f.text);
        string(scratch_);
        break;
      case FieldKind::None:
        // The value is written as null, so the member is there for this kind too.
        w_.null();
        break;
      case FieldKind::Date:
      case FieldKind::Time: {
        // Dates and times get two members: the packed number as the value, then its readable form
        // under "text".
        w_.number(f.number);
        char text[32];
        const std::size_t n = row.kind == FieldKind::Date ? packed_date(static_cast<std::uint32_t>(f.number), text)
                                                          : packed_time(static_cast<std::uint32_t>(f.number), text);
        key<"text">();
        w_.plain(std::string_view(text, n));
        break;
      }
      // Numbers whose name was too long for the quick way in field_object() arrive here.
      default:
        w_.number(f.number);
        break;
    }
    field_tail(f);
  }

  // The members after the value: the note, the raw bytes, and the end.
  void field_tail(const Field& f) {
    // The joiner stands between parts, so it is looked up when there are at least two.
    const std::string_view joiner = f.note.count > 1 ? joiner_text(f.note.joiner) : std::string_view();
    w_.field_tail(std::span<const char* const>(f.note.parts, f.note.count), joiner, f.raw);
  }

  void begin_group(GroupKind kind, std::uint32_t index) override {
    group_.emplace(w_, kind, index);  // the group before closed first, if it is open
  }

  void end_group() override { group_.reset(); }

  // --- The run ------------------------------------------------------------------------

  void begin(Command command) override {
    command_ = command;
    document_.emplace(w_);
    write_head(w_, command.name);
  }

  void file(std::string_view path) override { path_.emplace(path); }

  void file_size(std::uint64_t size) override {
    // Once "file" is out, a size that comes later is dropped, since the key must not appear twice.
    if (file_written_) return;
    write_file(size);
  }

  void addressed_record(const AddressedRecord& r) override {
    member_start();
    close_section();
    key<"record">();
    const JsonWriter::Object record(w_);
    key<"table">();
    w_.number(r.table);
    key<"slot">();
    w_.number(r.slot);
    key<"group">();
    w_.plain(r.group);
    key<"type">();
    w_.plain(r.type);
    key<"offset">();
    if (r.offset) {
      w_.number(*r.offset);
    } else {
      w_.null();
    }
    key<"length">();
    if (r.length) {
      w_.number(*r.length);
    } else {
      w_.null();
    }
  }

  // The plan, its bytes whole.
  void plan(const WritePlan& plan, const FileHeader& header) override {
    member_start();
    close_section();
    key<"plan">();
    const JsonWriter::Object object(w_);
    key<"size_before">();
    w_.number(plan.size_before);
    key<"size_after">();
    w_.number(plan.size_after);
    key<"changes">();
    const JsonWriter::Array changes(w_);
    for (const PlanChange& c : plan.changes) {
      const JsonWriter::Object change(w_);
      key<"offset">();
      w_.number(c.offset);
      key<"length">();
      w_.number(static_cast<std::uint64_t>(c.new_bytes.size()));
      key<"what">();
      string(change_what(plan, c, header));
      key<"reason">();
      string(operation_name(c.operation));
      key<"code">();
      if (c.code.empty()) {
        w_.null();
      } else {
        string(c.code);
      }
      key<"codes">();
      {
        const JsonWriter::Array codes(w_);
        for (const std::string& code : c.codes) string(code);
      }
      key<"old">();
      w_.hex(c.old_bytes);
      key<"new">();
      w_.hex(c.new_bytes);
    }
  }

  // The result. Why a file cannot be used goes to standard error as text, as
  // everything there does.
  void end(const RunOutcome& outcome) override {
    member_start();
    close_section();
    write_result(w_, outcome, scratch_);
    document_.reset();
    out_.put('\n');
  }

  // --- The structure report -------------------------------------------------------------

  void file_header(HeaderBytes header, std::optional<std::uint64_t> file_ends) override {
    member_start();
    close_section();
    key<"header">();
    {
      const JsonWriter::Array fields(w_);
      emit_file_header_head(*this, header);
      emit_file_header_tail(*this, header);
    }
    if (file_ends) {
      key<"header_file_ends">();
      w_.number(*file_ends);
    }
    key<"group_index">();
    const JsonWriter::Array entries(w_);
    FieldLines lines([this](std::span<const Field> fields, std::optional<std::uint32_t> table) {
      const Line<IndexEntryField> entry(fields);
      if (!entry.whole() || !table) return;
      const Field& where = entry[IndexEntryField::Table];
      const JsonWriter::Object object(w_);
      key<"table">();
      w_.number(*table);
      key<"group">();
      w_.plain(where.row->label);
      key<"offset">();
      w_.number(where.number);
      key<"length">();
      w_.number(entry[IndexEntryField::Length].number);
    });
    emit_group_index(lines, header);
  }

  void table_section(const TableSection& s) override {
    open<"tables">(Section::Tables);
    const TableNames names = table_names(s.table);
    const JsonWriter::Object table(w_);
    key<"table">();
    w_.number(s.table);
    key<"group">();
    w_.plain(names.group);
    if (names.mobile_group != nullptr) {
      key<"mobile_group">();
      w_.plain(names.mobile_group);
    }
    key<"offset">();
    w_.number(s.at);
    key<"length">();
    w_.number(s.length);
    key<"present">();
    w_.boolean(s.present);
    key<"slots">();
    std::optional<JsonWriter::Array> slots(std::in_place, w_);
    // The slots, each its record's offset under the slot's name and its
    // length; then, outside any slot, the reserved word and the CRC.
    int words = 0;
    FieldLines lines([&](std::span<const Field> fields, std::optional<std::uint32_t> slot) {
      if (slot) {
        const Line<SlotField> line(fields);
        if (!line.whole()) return;
        const Field& record = line[SlotField::Record];
        const JsonWriter::Object object(w_);
        key<"slot">();
        w_.number(*slot);
        key<"name">();
        w_.plain(record.row->label);
        key<"position">();
        w_.number(record.offset);
        key<"offset">();
        w_.number(record.number);
        key<"length">();
        w_.number(line[SlotField::Length].number);
        return;
      }
      const Line<TableWordField> word(fields);
      if (!word.whole()) return;
      slots.reset();
      if (words++ == 0) {
        key<"reserved">();
      } else {
        key<"crc">();
      }
      w_.number(word[TableWordField::Value].number);
    });
    if (s.present) emit_group_table(lines, s.table, s.at, s.bytes);
    slots.reset();
    if (words < 2) {
      key<"crc">();
      w_.null();
    }
    if (s.past_end) {
      key<"past_end">();
      w_.boolean(true);
    }
    if (s.file_ends) {
      key<"file_ends">();
      w_.number(*s.file_ends);
      key<"slots_inside">();
      w_.number(s.slots_inside);
    }
  }

  void listing(std::span<const IndexEntry> records, std::optional<std::uint64_t> header_file_ends) override {
    if (header_file_ends) {
      member_start();
      close_section();
      key<"header_file_ends">();
      w_.number(*header_file_ends);
    }
    open<"records">(Section::Records);
    // A full dump lists each record again with its fields, in the same order.
    if (command_ == Command::Dump) return;
    for (const IndexEntry& e : records) {
      const JsonWriter::Object record(w_);
      record_names(e);
    }
    close_section();
  }

  // --- Record dumps ------------------------------------------------------------------------

  void record_begin(const IndexEntry& e, RecordHeaderBytes h, std::optional<std::uint64_t> file_ends) override {
    open<"records">(Section::Records);
    record_.emplace(w_);
    record_names(e);
    if (file_ends) {
      key<"header_file_ends">();
      w_.number(*file_ends);
    }
    key<"header">();
    {
      const JsonWriter::Array header(w_);
      emit_record_header(*this, h, e.offset);
    }
    key<"fields">();
    fields_.emplace(w_);
  }

  void record_data_cut(std::uint64_t file_ends, std::uint64_t inside, std::uint32_t) override {
    if (!record_) return;
    close_fields();
    key<"data_file_ends">();
    w_.number(file_ends);
    key<"data_inside">();
    w_.number(inside);
  }

  void record_end() override {
    if (!record_) return;
    close_fields();
    record_.reset();
  }

  // The record's names, and where the file ends, in place of a header and
  // fields.
  void record_past_end(const IndexEntry& e, std::uint64_t file_ends) override {
    open<"records">(Section::Records);
    const JsonWriter::Object record(w_);
    record_names(e);
    key<"file_ends">();
    w_.number(file_ends);
  }

  // The records array is there even when no record was dumped.
  void records_end() override {
    if (!opened(Section::Records)) open<"records">(Section::Records);
    close_section();
  }

  // --- Deleted records ---------------------------------------------------------------------

  void deleted_begin(bool) override { open<"deleted">(Section::Deleted); }

  void deleted_record(std::uint32_t position, RecordHeaderBytes header, std::uint32_t block_length,
                      bool restorable) override {
    open<"deleted">(Section::Deleted);
    FieldLines lines([this, restorable](std::span<const Field> fields, std::optional<std::uint32_t>) {
      const Line<DeletedField> row(fields);
      if (!row.whole()) return;
      const JsonWriter::Object object(w_);
      key<"position">();
      w_.number(row[DeletedField::Position].number);
      key<"record_id">();
      w_.number(row[DeletedField::RecordId].number);
      key<"status">();
      w_.number(row[DeletedField::Status].number);
      key<"next">();
      w_.number(row[DeletedField::Next].number);
      key<"prev">();
      w_.number(row[DeletedField::Prev].number);
      key<"length">();
      w_.number(row[DeletedField::Length].number);
      key<"restorable">();
      w_.boolean(restorable);
    });
    emit_deleted_record(lines, position, header, block_length);
  }

  void deleted_end() override { close_section(); }

  // --- The repair -----------------------------------------------------------------------------

  void repair(const Problem& p, const RepairLine& line) override {
    open<"repairs">(Section::Repairs);
    const JsonWriter::Object repair(w_);
    key<"offset">();
    w_.number(p.offset);
    key<"code">();
    w_.plain(problem_text(p.code).code);
    structure(p.subject);
    key<"message">();
    string(problem_words(p));
    key<"action">();
    if (line.action.empty()) {
      w_.null();
    } else {
      string(line.action);
    }
    key<"state">();
    w_.plain(line.state == RepairState::Repaired      ? "repaired"
             : line.state == RepairState::WouldRepair ? "would-repair"
                                                      : "left");
    key<"reason">();
    if (line.reason.empty()) {
      w_.null();
    } else {
      string(line.reason);
    }
  }

  // The plan member is always there in a repair's document.
  void repair_plan(const WritePlan& plan, const FileHeader& header, bool) override { this->plan(plan, header); }

  // --- The check ------------------------------------------------------------------------------

  void problem(const Problem& p) override {
    open<"problems">(Section::Problems);
    const ProblemText& text = problem_text(p.code);
    const JsonWriter::Object problem(w_);
    key<"offset">();
    w_.number(p.offset);
    structure(p.subject);
    key<"code">();
    w_.plain(text.code);
    if (text.found >= 0) {
      key<"found">();
      w_.number(p.n[text.found]);
    }
    if (text.expected >= 0) {
      key<"expected">();
      w_.number(p.n[text.expected]);
    }
    if (p.code == ProblemCode::Overlap || p.code == ProblemCode::SameOffset) {
      key<"other">();
      const JsonWriter::Object other(w_);
      structure(p.other);
    }
    key<"message">();
    string(problem_words(p));
  }

  void check_end() override {
    if (!opened(Section::Problems)) open<"problems">(Section::Problems);
    close_section();
  }

  // --- The comparison ----------------------------------------------------------------------

  void comparing(std::string_view first, std::optional<std::uint64_t> first_size, std::string_view second,
                 std::optional<std::uint64_t> second_size) override {
    file(first);
    write_file(first_size);
    key<"other">();
    write_path_and_size(w_, second, second_size, scratch_);
  }

  void compare_header(const Field& first, const Field& second) override {
    open<"differences">(Section::Differences);
    const JsonWriter::Object difference(w_);
    key<"kind">();
    w_.plain("file-header");
    key<"name">();
    w_.plain(first.row->bare_label());
    key<"first">();
    w_.number(first.number);
    key<"second">();
    w_.number(second.number);
  }

  void compare_record(const IndexEntry* first, const IndexEntry* second) override {
    open<"differences">(Section::Differences);
    compared_ = first != nullptr ? *first : *second;
    if (first != nullptr && second != nullptr) return;
    const JsonWriter::Object difference(w_);
    key<"kind">();
    w_.plain(second == nullptr ? "only-in-first" : "only-in-second");
    compared_names();
  }

  void compare_cut_short(const IndexEntry& e, bool in_first) override {
    open<"differences">(Section::Differences);
    compared_ = e;
    const JsonWriter::Object difference(w_);
    key<"kind">();
    w_.plain("cut-short");
    compared_names();
    key<"file">();
    w_.plain(in_first ? "first" : "second");
  }

  void compare_field(const Field* first, const Field* second) override {
    const JsonWriter::Object difference(w_);
    key<"kind">();
    w_.plain("field");
    compared_names();
    key<"first">();
    if (first != nullptr) {
      field_object(*first);
    } else {
      w_.null();
    }
    key<"second">();
    if (second != nullptr) {
      field_object(*second);
    } else {
      w_.null();
    }
  }

  // Each difference is a complete object by itself, so nothing is left open at the end of a
  // record.
  void compare_record_end() override {}

  void compare_end() override {
    if (section() != Section::Differences) open<"differences">(Section::Differences);
    close_section();
  }

 private:
  // The table, slot and names of the record a difference is about.
  void compared_names() {
    const DisplayNames names = record_display_names(compared_.table, compared_.slot);
    key<"table">();
    w_.number(compared_.table);
    key<"slot">();
    w_.number(compared_.slot);
    key<"group">();
    w_.plain(names.group);
    key<"type">();
    w_.plain(names.type);
  }

  void close_fields() {
    if (!fields_) return;
    end_group();
    fields_.reset();
  }

  template <JsonWriter::Name name>
  void key() {
    w_.key<name>();
  }
  void string(std::string_view s) { w_.string(s); }

  // The table, slot, names, offset and length of a record.
  void record_names(const IndexEntry& e) {
    const DisplayNames names = record_display_names(e.table, e.slot);
    key<"table">();
    w_.number(e.table);
    key<"slot">();
    w_.number(e.slot);
    key<"group">();
    w_.plain(names.group);
    key<"type">();
    w_.plain(names.type);
    key<"offset">();
    w_.number(e.offset);
    key<"length">();
    w_.number(e.length);
    // Written when true and otherwise left out.
    if (e.past_end) {
      key<"past_end">();
      w_.boolean(true);
    }
  }

  void structure(const Structure& s) {
    key<"structure">();
    string(structure_words(s));
    // A table adds its number to the words; a record adds its table, slot and names; other kinds
    // have the words alone.
    if (s.kind == StructureKind::Table || s.kind == StructureKind::Record) {
      key<"table">();
      w_.number(s.table);
    }
    if (s.kind == StructureKind::Record) {
      // The names the listing gives the record.
      const DisplayNames names = record_display_names(s.table, s.slot);
      key<"slot">();
      w_.number(s.slot);
      key<"group">();
      w_.plain(names.group);
      key<"type">();
      w_.plain(names.type);
    }
  }

  void write_file(std::optional<std::uint64_t> size) {
    write_file_member(w_, path_, size, scratch_);
    file_written_ = true;
  }

  // Before any member that follows "file": "file" itself, if it is not out.
  void member_start() {
    // Here the size is written as null, for it has not come in time.
    if (!file_written_) write_file(std::nullopt);
  }

  template <JsonWriter::Name name>
  void open(Section s) {
    if (section() == s) return;
    member_start();
    close_section();
    w_.key<name>();
    section_.emplace(w_, s);
    opened_ |= 1u << static_cast<unsigned>(s);
  }

  void close_section() {
    if (!section_) return;
    if (section_->kind == Section::Records) record_end();
    section_.reset();
  }

  Section section() const { return section_ ? section_->kind : Section::None; }
  // Whether the section was ever open in the document.
  bool opened(Section s) const { return (opened_ >> static_cast<unsigned>(s)) & 1u; }

  // A top-level array being filled.
  struct OpenSection {
    OpenSection(JsonWriter& w, Section s) : kind(s), array(w) {}
    Section kind;
    JsonWriter::Array array;
  };
  // A group of a record's fields: its object, and the array of its fields.
  struct OpenGroup {
    OpenGroup(JsonWriter& w, GroupKind kind, std::uint32_t index)
        : object(w, group_head(kind)), fields(after_head(w, index)) {}
    // The members after the head: the index, and the name of the fields.
    static JsonWriter& after_head(JsonWriter& w, std::uint32_t index) {
      w.number(index);
      w.key<"fields">();
      return w;
    }
    JsonWriter::Object object;
    JsonWriter::Array fields;
  };

  Output& out_;
  JsonWriter w_;
  Command command_ = Command::Help;
  // What is open, the outermost first: each closes when it is reset, and
  // those still open close from the innermost out.
  std::optional<JsonWriter::Object> document_;
  std::optional<OpenSection> section_;
  std::optional<JsonWriter::Object> record_;  // a dumped record
  std::optional<JsonWriter::Array> fields_;   // its fields
  std::optional<OpenGroup> group_;            // a group of them
  std::uint8_t opened_ = 0;                   // the sections ever open, a bit each
  bool file_written_ = false;
  IndexEntry compared_{};
  std::optional<std::string> path_;  // the run's file, once it is named
  std::string scratch_;  // one value's text at a time
};

}  // namespace

// Appends the bytes as UTF-8 and leaves what out already holds, so callers clear it first. Byte
// 0x80, the euro sign, is U+20AC and becomes E2 82 AC; byte 0x81 is undefined and becomes U+0081,
// C2 81.
void append_windows_1252(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      // The five bytes the code page leaves undefined stand for the control
      // characters of their own numbers.
      const std::uint32_t c = windows1252_code_point(b);
      append_code_point(out, c != 0 ? c : b);
    }
  }
}

// Copies valid sequences and puts U+FFFD in place of each byte that starts none. After a bad byte
// it moves on by one, so the loop ends and later text is kept: the bytes 61 FF FF 62 become "a",
// two replacement characters and "b".
void append_utf8_repaired(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = utf8_sequence(bytes);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.data(), n);
      bytes.remove_prefix(n);
    }
  }
}

// The printer keeps a reference to out, which therefore has to outlive it.
std::unique_ptr<RunPrinter> make_json_printer(Output& out) { return std::make_unique<JsonPrinter>(out); }

void write_summary_document(Output& out, const FilesSummary& summary, const RunOutcome& outcome) {
  JsonWriter w(out);
  std::string scratch;
  {
    const JsonWriter::Object document(w);
    write_head(w, "summary");
    write_file_member(w, std::nullopt, std::nullopt, scratch);
    w.key<"files">();
    w.number(summary.files);
    switch (summary.kind) {
      case SummaryKind::Compared:
        w.key<"same">();
        w.number(summary.good);
        w.key<"different">();
        w.number(summary.bad);
        break;
      case SummaryKind::Read:
        w.key<"read">();
        w.number(summary.good);
        break;
      case SummaryKind::Changed:
        w.key<"changed">();
        w.number(summary.good);
        w.key<"refused">();
        w.number(summary.bad);
        break;
      case SummaryKind::Checked:
        break;
    }
    // Every document but a comparison's has these, as readers of the first
    // documents know them: a file read or changed is one without problems.
    if (summary.kind != SummaryKind::Compared) {
      w.key<"without_problems">();
      w.number(summary.good);
      w.key<"with_problems">();
      w.number(summary.bad);
    }
    w.key<"unreadable">();
    w.number(summary.unreadable);
    if (summary.interrupted) {
      w.key<"interrupted">();
      w.boolean(true);
    }
    write_result(w, outcome, scratch);
  }
  out.put('\n');
}

}  // namespace kalvero
