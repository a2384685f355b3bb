#include "app/parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/suggest.h"
#include "format/catalog.h"
#include "store/journal.h"
#include "store/store.h"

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

char option_letter(const char* arg) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
}

// A name argument after /g or /t, or a file name after /o.
bool is_name_argument(int i, int argc, const char* const* argv) {
  return i < argc && argv[i][0] != '\0' && !begins_option(argv[i]);
}

// True when two names spell the same path, whether or not it exists.
bool same_name(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal();
  const std::filesystem::path pb = std::filesystem::absolute(b, eb).lexically_normal();
  return !ea && !eb && pa == pb;
}

int fail(RunState& state, int code, const std::string& text) {
  state.error_text = text;
  return code;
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

// Walks every argument once; stops at the first that is wrong.
int first_pass(int argc, const char* const* argv, RunState& state) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '>' || arg[0] == '|') {
      // A redirection or pipe that reached us: skip it with its target.
      ++i;
      if (i < argc && argv[i][0] == '\0') ++i;
      continue;
    }
    if (!begins_option(arg)) {
      state.config_path = arg;
      continue;
    }
    const bool bare = std::strlen(arg) == 2;
    switch (option_letter(arg)) {
      case '?':
        state.option_flags |= OPT_HELP;
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        break;
      case 'd':
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        state.option_flags |= OPT_DELETE;
        break;
      case 'l':
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        state.option_flags |= OPT_LIST;
        break;
      case 'c':
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        state.option_flags |= OPT_CHECK;
        break;
      case 'f':
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        if (!is_name_argument(i + 1, argc, argv)) return fail(state, ERR_MISSING_ARGUMENT, "<other filename>");
        state.other_path = argv[++i];
        state.option_flags |= OPT_COMPARE;
        break;
      case 's':
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        state.option_flags |= OPT_SHOW;
        if (!(i + 1 < argc && argv[i + 1][0] != '\0')) state.option_flags |= OPT_FULL_DUMP;
        break;
      case 'g':
      case 't': {
        const bool group = option_letter(arg) == 'g';
        if (!bare) return fail(state, ERR_INVALID_ARGUMENT, arg);
        if (!is_name_argument(i + 1, argc, argv)) {
          return fail(state, ERR_MISSING_ARGUMENT, group ? "<group name>" : "<data type>");
        }
        const char* name = argv[++i];
        const std::optional<int> number = selection_number(name, group ? TABLE_COUNT : SLOT_COUNT);
        const int found = number ? *number : group ? find_group(name) : find_type(name);
        if (group) {
          state.selected_group = static_cast<std::int16_t>(found);
          state.option_flags |= OPT_GROUP_GIVEN;
          state.group_by_number = number.has_value();
        } else {
          state.selected_type = static_cast<std::int16_t>(found);
          state.option_flags |= OPT_TYPE_GIVEN;
          state.type_by_number = number.has_value();
        }
        if (found < 0 && number) return fail(state, ERR_INVALID_ARGUMENT, name);
        if (found < 0) {
          const TypeFamily family = !(state.option_flags & OPT_GROUP_GIVEN) ? TypeFamily::Any
                                    : state.selected_group == 0              ? TypeFamily::Options
                                                                             : TypeFamily::View;
          state.suggested_names = group ? closest_group_names(name) : closest_type_names(name, family);
          return fail(state, ERR_INVALID_ARGUMENT, name);
        }
        break;
      }
      case 'o':
        // Checked by the second pass; here only its file name is stepped over.
        if (i + 1 < argc && !begins_option(argv[i + 1])) ++i;
        break;
      default:
        return fail(state, ERR_INVALID_ARGUMENT, arg);
    }
  }
  return 0;
}

// True when `name` is the same file as the configuration path or as any
// argument of the line but the /o file names: whatever the first pass made of
// the line, a file named on it may be one the user means to keep.
bool names_a_file_of_the_line(int argc, const char* const* argv, const std::vector<int>& output_names,
                              const char* name, const RunState& state, FileSystem& files) {
  if (files.same_file(name, state.config_path)) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::find(output_names.begin(), output_names.end(), i) != output_names.end()) continue;
    if (argv[i][0] != '\0' && files.same_file(name, argv[i])) return true;
  }
  return false;
}

// Creates the /o file `argv[name_at]`, unless creating it, which truncates it,
// would destroy a file: one named elsewhere on the line, or a configuration
// file. False, with state.output_failure set, when it is not created.
bool open_output(int argc, const char* const* argv, const std::vector<int>& output_names, RunState& state,
                 FileSystem& files) {
  const char* name = argv[output_names.back()];
  if (names_a_file_of_the_line(argc, argv, output_names, name, state, files)) {
    state.output_failure = std::string("ERROR: Output file is the configuration file: ") + name + ".\n";
    return false;
  }
  if (has_configuration_signature(files, name)) {
    state.output_failure = std::string("ERROR: Output file is a configuration file: ") + name + ".\n";
    return false;
  }
  // Nor the journal a deletion keeps beside a configuration file of the
  // line, there or not: a run would take it for one cut short and remove it.
  for (const std::string* config : {&state.config_path, &state.other_path}) {
    if (config->empty()) continue;
    const std::string journal = journal_path(*config);
    if (files.same_file(name, journal) || same_name(name, journal)) {
      state.output_failure = std::string("ERROR: Output file is the configuration file's journal: ") + name + ".\n";
      return false;
    }
  }
  std::unique_ptr<OutputSink> sink = files.create_output(name);
  if (!sink) {
    state.output_failure = std::string("ERROR: Unable to create output file: ") + name + ".\n";
    return false;
  }
  state.output_file = std::move(sink);
  return true;
}

// Walks every argument again for /o and /ov, up to the first that is wrong,
// and creates the output file the last of them names; earlier ones are not
// touched. Returns 0, an ERR_ code, or 1 when the output file cannot be used
// at all (state.output_failure says why).
int second_pass(int argc, const char* const* argv, RunState& state, FileSystem& files) {
  int result = 0;
  std::vector<int> output_names;  // the arguments that name an /o file
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!begins_option(arg) || option_letter(arg) != 'o') continue;
    const std::size_t n = std::strlen(arg);
    const bool accepted = n == 2 || (n == 3 && (arg[2] == 'v' || arg[2] == 'V'));
    if (!accepted) {
      result = fail(state, ERR_INVALID_ARGUMENT, arg);
      break;
    }
    if (!is_name_argument(i + 1, argc, argv)) {
      result = fail(state, ERR_MISSING_ARGUMENT, "output filename");
      break;
    }
    output_names.push_back(++i);
  }
  if (!output_names.empty() && !open_output(argc, argv, output_names, state, files)) return 1;
  return result;
}

// The file check of list mode, of /f and of lines without a mode: the file
// must exist, open, and be a configuration file.
int probe_file(RunState& state, FileSystem& files, const std::string& path) {
  Store store(files, path);
  if (store.store_probe()) return 0;
  const OpenFailure& why = store.open_failure();
  switch (why.kind) {
    case OpenFailure::Kind::System:
      return fail(state, ERR_UNABLE_TO_OPEN, path + " (" + why.reason + ")");
    case OpenFailure::Kind::NotConfiguration:
      return fail(state, ERR_NOT_CONFIGURATION, path);
    default:
      return fail(state, ERR_FILE_NOT_FOUND, path);
  }
}

// A /g and /t pair: both or neither, names of one family or numbers both.
// Returns 0 or an ERR_ code; `selected` tells whether the pair was given.
int check_selection(RunState& state, bool& selected) {
  const bool group = state.option_flags & OPT_GROUP_GIVEN;
  const bool type = state.option_flags & OPT_TYPE_GIVEN;
  selected = group && type;
  if (group && type) {
    // A table and a slot number address that slot as they are.
    if (state.group_by_number != state.type_by_number) {
      return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "<group name> and <data type>");
    }
    if (state.group_by_number) return 0;
    int result = 0;
    const bool options_type = state.selected_type < kFirstViewType;
    if ((state.selected_group == 0) != options_type) {
      result = fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "<group name> and <data type>");
    }
    if (state.selected_type >= kFirstViewType) {
      state.selected_type = static_cast<std::int16_t>(state.selected_type - kFirstViewType);
    }
    return result;
  }
  if (group) return fail(state, ERR_MISSING_ARGUMENT, "/t <data type>");
  if (type) return fail(state, ERR_MISSING_ARGUMENT, "/g <group name>");
  return 0;
}

// A comparison stands alone: no other mode goes with it.
int compare_clash(RunState& state) {
  const std::uint16_t flags = state.option_flags;
  if (!(flags & OPT_COMPARE)) return 0;
  if (flags & OPT_SHOW) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/f and /s");
  if (flags & OPT_DELETE) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/f and /d");
  if (flags & OPT_LIST) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/f and /l");
  if (flags & OPT_CHECK) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/f and /c");
  return 0;
}

const char* incompatible_modes(std::uint16_t flags) {
  const bool s = flags & OPT_SHOW, d = flags & OPT_DELETE, l = flags & OPT_LIST;
  if (s && d && l) return "/s, /d, and /l";
  if (s && d) return "/s and /d";
  if (s && l) return "/s and /l";
  if (d && l) return "/d and /l";
  return nullptr;
}

}  // namespace

int parse_command_line(int argc, const char* const* argv, RunState& state, FileSystem& files) {
  int result = first_pass(argc, argv, state);
  const int second = second_pass(argc, argv, state, files);
  if (second == 1) return 0;  // the driver stops on output_failure
  if (second != 0) {
    result = second;
    state.suggested_names.clear();  // they belong to the first pass's error
  }

  if (argc <= 1) {
    state.option_flags |= OPT_HELP;
    return 0;
  }
  if (result != 0) return result;
  if (state.option_flags & OPT_HELP) return 0;
  if (const char* clash = incompatible_modes(state.option_flags)) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, clash);
  if (const int clash = compare_clash(state); clash != 0) return clash;
  if (state.option_flags & OPT_CHECK) {
    // The check reads any file, even one the other modes reject, so the file
    // is not probed; the selection plays no part.
    if (state.option_flags & OPT_SHOW) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/c and /s");
    if (state.option_flags & OPT_DELETE) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/c and /d");
    if (state.option_flags & OPT_LIST) return fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "/c and /l");
    return 0;
  }

  if (state.option_flags & OPT_COMPARE) {
    // Both files are probed as a listing probes its file.
    bool selected = false;
    if (const int wrong = check_selection(state, selected); wrong != 0) return wrong;
    if (const int unusable = probe_file(state, files, state.config_path); unusable != 0) return unusable;
    return probe_file(state, files, state.other_path);
  }
  if (!(state.option_flags & (OPT_SHOW | OPT_DELETE))) return probe_file(state, files, state.config_path);

  bool selected = false;
  if (const int wrong = check_selection(state, selected); wrong != 0 || selected) return wrong;
  if (state.option_flags & OPT_SHOW) {
    state.option_flags |= OPT_FULL_DUMP;
    return 0;
  }
  return fail(state, ERR_MISSING_ARGUMENT, "/g <group name> /t <data type>");
}

}  // namespace kalvero
