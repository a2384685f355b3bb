#include "app/parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "app/modes.h"
#include "app/suggest.h"
#include "format/catalog.h"
#include "format/format.h"

namespace kalvero {

bool begins_option(const char* arg) {
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
#if !defined(_WIN32)
  if (std::strchr(arg + 1, '/') != nullptr) return false;
#endif
  return true;
}

namespace {

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool is_standard_input(const char* arg) { return std::strcmp(arg, kStandardInputName) == 0; }

// A name argument after /g or /t, or a file name after /f or /o; after /f,
// "-" too, which is standard input.
bool is_name_argument(int i, int argc, const char* const* argv, bool standard_input = false) {
  if (i >= argc || argv[i][0] == '\0') return false;
  return !begins_option(argv[i]) || (standard_input && is_standard_input(argv[i]));
}

bool fail(CommandLine& line, MessageId error, std::string text) {
  line.error = error;
  line.error_text = std::move(text);
  return false;
}

// A /g or /t value of decimal digits alone is a table or slot number: the
// number when it is below `limit`, -1 when it is not. Any other value is a
// name (no group or type name is a number).
std::optional<int> selection_number(const char* value, int limit) {
  if (*value == '\0') return std::nullopt;
  long number = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    if (number < limit) number = number * 10 + (*c - '0');
  }
  return number < limit ? static_cast<int>(number) : -1;
}

// --- What each option does with its value -------------------------------------------

// A group or type, by name or by number; a name that names nothing brings
// the names closest to it.
void take_selection(CommandLine& line, const char* name, bool group) {
  const std::optional<int> number = selection_number(name, group ? TABLE_COUNT : SLOT_COUNT);
  const int found = number ? *number : group ? find_group(name) : find_type(name);
  if (group) {
    line.selected_group = static_cast<std::int16_t>(found);
    line.group_by_number = number.has_value();
  } else {
    line.selected_type = static_cast<std::int16_t>(found);
    line.type_by_number = number.has_value();
  }
  if (found < 0 && !number) {
    const TypeFamily family = !(line.option_flags & OPT_GROUP_GIVEN) ? TypeFamily::Any
                              : line.selected_group == 0              ? TypeFamily::Options
                                                                      : TypeFamily::View;
    line.suggested_names = group ? closest_group_names(name) : closest_type_names(name, family);
  }
  if (found < 0) fail(line, MessageId::InvalidArgument, name);
}

void take_group(CommandLine& line, const char* name, bool) { take_selection(line, name, true); }
void take_type(CommandLine& line, const char* name, bool) { take_selection(line, name, false); }

// --- The options --------------------------------------------------------------------

// The modes' options, in the order of their rows, then the others. The
// error line of a clash names the modes in this order.
constexpr std::array<OptionRow, 5> kOtherOptions = {{
    {'y', 0, nullptr, OPT_YES, RunMode::None, Clash::None, false, nullptr},
    {'g', 0, "<group name>", OPT_GROUP_GIVEN, RunMode::None, Clash::None, false, take_group},
    {'t', 0, "<data type>", OPT_TYPE_GIVEN, RunMode::None, Clash::None, false, take_type},
    {'o', 'v', "output filename", 0, RunMode::None, Clash::None, true, nullptr},
    {'n', 0, nullptr, OPT_DRY_RUN, RunMode::None, Clash::None, false, nullptr},
}};

constexpr auto make_options() {
  std::array<OptionRow, modes_with_options() + kOtherOptions.size()> rows{};
  std::size_t n = 0;
  for (const ModeRow& mode : mode_table()) {
    if (mode.letter != 0) {
      rows[n++] = {mode.letter, 0, mode.value, mode_flag(mode.mode), mode.mode, mode.clash, false, mode.take};
    }
  }
  for (const OptionRow& other : kOtherOptions) rows[n++] = other;
  return rows;
}
constexpr auto kOptions = make_options();

const OptionRow* find_option(const char* arg) {
  for (const OptionRow& row : kOptions) {
    if (row.letter == folded(arg[1])) return &row;
  }
  return nullptr;
}

// The option as the line wrote it: its letter alone, or with its second.
bool spelled_right(const char* arg, const OptionRow& row) {
  const std::size_t n = std::strlen(arg);
  return n == 2 || (n == 3 && row.second != 0 && folded(arg[2]) == row.second);
}

std::string option_name(const OptionRow& row) { return std::string("/") + row.letter; }

// The modes given that clash, by how they clash: `last` those told last,
// `given` the others, `together` those of them that clash together.
struct GivenModes {
  std::vector<const OptionRow*> given, together, last;
};
GivenModes given_modes(std::uint32_t flags) {
  GivenModes modes;
  for (const OptionRow& row : kOptions) {
    if (row.clash == Clash::None || !(flags & row.flag)) continue;
    if (row.clash == Clash::Last) {
      modes.last.push_back(&row);
      continue;
    }
    modes.given.push_back(&row);
    if (row.clash == Clash::Together) modes.together.push_back(&row);
  }
  return modes;
}

// The modes given that cannot go together, as the error line names them:
// two or more that clash together, all of them ("/s and /d", "/s, /d, and
// /l"); otherwise the first mode that stands alone, and the first other mode.
// A mode told last is left to last_mode_clash.
std::optional<std::string> clashing_modes(std::uint32_t flags) {
  const GivenModes modes = given_modes(flags);
  const std::vector<const OptionRow*>& given = modes.given;
  const std::vector<const OptionRow*>& together = modes.together;
  if (together.size() >= 2) {
    std::string names;
    for (std::size_t i = 0; i < together.size(); ++i) {
      if (i > 0) names += together.size() == 2 ? " and " : i + 1 == together.size() ? ", and " : ", ";
      names += option_name(*together[i]);
    }
    return names;
  }
  for (const OptionRow* row : given) {
    if (row->clash != Clash::Alone || given.size() < 2) continue;
    const OptionRow* other = given[0] == row ? given[1] : given[0];
    return option_name(*row) + " and " + option_name(*other);
  }
  return std::nullopt;
}

// A mode told last and the other mode given with it, told after the dry
// run's clashes.
std::optional<std::string> last_mode_clash(std::uint32_t flags) {
  const GivenModes modes = given_modes(flags);
  if (!modes.last.empty() && !modes.given.empty()) {
    return option_name(*modes.last[0]) + " and " + option_name(*modes.given[0]);
  }
  return std::nullopt;
}

// A dry run beside a mode that writes nothing: "/n and /s".
std::optional<std::string> dry_run_clash(std::uint32_t flags) {
  if (!(flags & OPT_DRY_RUN)) return std::nullopt;
  for (const OptionRow& row : kOptions) {
    if (row.mode == RunMode::None || row.clash == Clash::None || !(flags & row.flag)) continue;
    if (!mode_row(row.mode).dry_run) return "/n and " + option_name(row);
  }
  return std::nullopt;
}

// The modes a repair's options (/r, /y) cannot go with, checked after the
// clashes above: the option and the other mode the line gives (the clashes
// above leave at most one).
std::optional<std::string> repair_clash(std::uint32_t flags) {
  constexpr std::pair<std::uint32_t, const char*> kOwn[] = {{OPT_REPAIR, "/r"}, {OPT_YES, "/y"}};
  for (const auto& [own, own_name] : kOwn) {
    if (!(flags & own)) continue;
    for (const OptionRow& row : kOptions) {
      if (row.clash != Clash::None && (flags & row.flag)) return std::string(own_name) + " and " + option_name(row);
    }
  }
  return std::nullopt;
}

// /g and /t both or neither; false, with the line's error, when only one
// of them is given.
bool check_pair(CommandLine& line) {
  const bool group = line.option_flags & OPT_GROUP_GIVEN;
  const bool type = line.option_flags & OPT_TYPE_GIVEN;
  if (group && !type) return fail(line, MessageId::MissingArgument, "/t <data type>");
  if (type && !group) return fail(line, MessageId::MissingArgument, "/g <group name>");
  return true;
}

// A /g and /t pair: both or neither, names of one family or numbers both.
// False when they do not agree; `selected` tells whether the pair was given.
bool check_selection(CommandLine& line, bool& selected) {
  const bool group = line.option_flags & OPT_GROUP_GIVEN;
  const bool type = line.option_flags & OPT_TYPE_GIVEN;
  selected = group && type;
  if (!check_pair(line)) return false;
  if (group && type) {
    // A table and a slot number address that slot as they are.
    if (line.group_by_number != line.type_by_number) {
      return fail(line, MessageId::IncompatibleArguments, "<group name> and <data type>");
    }
    if (line.group_by_number) return true;
    bool agree = true;
    const bool options_type = line.selected_type < kFirstViewType;
    if ((line.selected_group == 0) != options_type) {
      agree = fail(line, MessageId::IncompatibleArguments, "<group name> and <data type>");
    }
    if (line.selected_type >= kFirstViewType) {
      line.selected_type = static_cast<std::int16_t>(line.selected_type - kFirstViewType);
      // A mobile group's records lie in its table's mobile slots already: it
      // takes the plain type names, and a "... Mobile ..." one (bit 3 set)
      // would add the mobile bit a second time.
      if (line.selected_group > kMobileGroupBase && (line.selected_type & kMobileSlotBit) != 0) {
        agree = fail(line, MessageId::IncompatibleArguments, "<group name> and <data type>");
      }
    }
    return agree;
  }
  return true;
}

// What the mode asks of the rest of a line whose modes agree: the selection
// it needs, and the files that must be configuration files.
void ask_of_the_mode(CommandLine& line) {
  const ModeRow& mode = mode_row(run_mode(line));
  bool selected = false;
  if (mode.selection == Selection::Paired && !check_pair(line)) return;
  if (mode.selection != Selection::Ignored && mode.selection != Selection::Paired &&
      !check_selection(line, selected)) {
    return;
  }
  if (!selected && mode.selection == Selection::Required) {
    fail(line, MessageId::MissingArgument, "/g <group name> /t <data type>");
    return;
  }
  // Without a record, the whole file.
  if (!selected && mode.selection == Selection::OrAll) line.option_flags |= OPT_FULL_DUMP;
  if (mode.probe == Probe::ConfigFile) line.probes = {line.config_path};
  if (mode.probe == Probe::BothFiles) line.probes = {line.config_path, line.other_path};
}

}  // namespace

std::span<const OptionRow> option_table() { return kOptions; }

// /s as the line's last word asks for the full dump, whatever else it selects.
void take_show(CommandLine& line, const char*, bool last) {
  if (last) line.option_flags |= OPT_FULL_DUMP;
}

void take_other_file(CommandLine& line, const char* path, bool) { line.other_path = path; }

CommandLine parse_command_line(int argc, const char* const* argv, std::string config_path) {
  CommandLine line;
  line.config_path = std::move(config_path);

  // Two readings share the walk. The options' own stops at the first wrong
  // argument and steps over values and redirections; that of the whole-line
  // options (/o) looks at every argument but their own values, up to the
  // first of them that is wrong, whose error then stands in place of any
  // other.
  int options_at = 1;
  int whole_line_at = 1;
  std::optional<MessageId> whole_line_error;
  std::string whole_line_text;
  std::vector<int> output_names;  // the arguments that name an /o file
  int redirected = -1;             // the last argument a redirection took as its target
  // After "--" every argument is a configuration file name.
  int names_from = argc;
  for (int i = 1; i < argc && names_from == argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) names_from = i;
  }
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (i > names_from) {
      if (!line.error) line.config_paths.emplace_back(arg);
      continue;
    }
    if (i == names_from) continue;
    const OptionRow* row = begins_option(arg) ? find_option(arg) : nullptr;
    if (row != nullptr && row->whole_line && i >= whole_line_at && !whole_line_error) {
      if (!spelled_right(arg, *row)) {
        whole_line_error = MessageId::InvalidArgument;
        whole_line_text = arg;
      } else if (!is_name_argument(i + 1, argc, argv)) {
        whole_line_error = MessageId::MissingArgument;
        whole_line_text = row->value;
      } else {
        output_names.push_back(i + 1);
        whole_line_at = i + 2;
      }
    }

    if (line.error || i < options_at) continue;
    if (arg[0] == '>' || arg[0] == '|') {
      // A redirection or pipe that reached us: skip it with its target.
      options_at = i + 2;
      if (i + 1 < argc && argv[i + 1][0] == '\0') ++options_at;
      if (arg[0] == '>') redirected = options_at - 1;
      continue;
    }
    if (!begins_option(arg) || is_standard_input(arg)) {
      // The name of an /o file (seen by the reading above) is none, unless
      // a redirection took that /o as its target: then, for these options,
      // the name is the configuration file's.
      if (!output_names.empty() && output_names.back() == i && redirected != i - 1) continue;
      line.config_paths.emplace_back(arg);
      continue;
    }
    if (row == nullptr) {
      fail(line, MessageId::InvalidArgument, arg);
      continue;
    }
    if (row->whole_line) {
      // Read above; here only its file name is stepped over.
      if (i + 1 < argc && !begins_option(argv[i + 1])) options_at = i + 2;
      continue;
    }
    if (!spelled_right(arg, *row)) {
      fail(line, MessageId::InvalidArgument, arg);
      continue;
    }
    const char* value = nullptr;
    if (row->value != nullptr) {
      if (!is_name_argument(i + 1, argc, argv, row->flag == OPT_COMPARE)) {
        fail(line, MessageId::MissingArgument, row->value);
        continue;
      }
      value = argv[i + 1];
      options_at = i + 2;
    }
    line.option_flags |= row->flag;
    const bool last = !(i + 1 < argc && argv[i + 1][0] != '\0');
    if (row->take != nullptr) row->take(line, value, last);
  }
  if (!line.config_paths.empty()) line.config_path = line.config_paths.front();
  if (whole_line_error) {
    line.error = whole_line_error;
    line.error_text = whole_line_text;
    line.suggested_names.clear();  // they belong to the other error
  }
  if (!output_names.empty()) {
    line.output_path = argv[output_names.back()];
    for (int i = 1; i < argc; ++i) {
      if (argv[i][0] == '\0' || std::find(output_names.begin(), output_names.end(), i) != output_names.end()) {
        continue;
      }
      line.other_arguments.emplace_back(argv[i]);
    }
  }

  // No arguments: the usage text, and no file is probed.
  if (argc <= 1) return line;
  if (line.error || (line.option_flags & OPT_HELP)) return line;
  // The clashes in the order they are told: /n's before those of a mode
  // told last, and before /r's.
  for (const auto clash : {clashing_modes, dry_run_clash, last_mode_clash, repair_clash}) {
    if (const std::optional<std::string> names = clash(line.option_flags)) {
      fail(line, MessageId::IncompatibleArguments, *names);
      return line;
    }
  }
  if ((line.option_flags & OPT_YES) && !(line.option_flags & OPT_REPAIR)) {
    fail(line, MessageId::MissingArgument, "/r");
    return line;
  }

  ask_of_the_mode(line);
  return line;
}

RunMode run_mode(const CommandLine& line) {
  if (line.error) return RunMode::Error;
  if (line.option_flags & OPT_HELP) return RunMode::Help;
  for (const OptionRow& row : kOptions) {
    if (row.mode != RunMode::None && (line.option_flags & row.flag)) return row.mode;
  }
  return RunMode::None;
}

}  // namespace kalvero
