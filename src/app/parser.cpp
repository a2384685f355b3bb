#include "app/parser.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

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
        const int found = group ? find_group(name) : find_type(name);
        if (group) {
          state.selected_group = static_cast<std::int16_t>(found);
          state.option_flags |= OPT_GROUP_GIVEN;
        } else {
          state.selected_type = static_cast<std::int16_t>(found);
          state.option_flags |= OPT_TYPE_GIVEN;
        }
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

// Walks every argument again for /o and /ov, creating each output file named.
// Returns 0, an ERR_ code, or 1 when an output file cannot be used at all
// (state.output_failure says why).
int second_pass(int argc, const char* const* argv, RunState& state, FileSystem& files) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!begins_option(arg) || option_letter(arg) != 'o') continue;
    const std::size_t n = std::strlen(arg);
    const bool accepted = n == 2 || (n == 3 && (arg[2] == 'v' || arg[2] == 'V'));
    if (!accepted) return fail(state, ERR_INVALID_ARGUMENT, arg);
    if (!is_name_argument(i + 1, argc, argv)) return fail(state, ERR_MISSING_ARGUMENT, "output filename");
    const char* name = argv[++i];
    // Creating the output truncates it: never let that be the very file the
    // run is asked to read.
    if (files.same_file(name, state.config_path)) {
      state.output_failure = std::string("ERROR: Output file is the configuration file: ") + name + ".\n";
      return 1;
    }
    // Nor the journal a deletion keeps beside it, there or not.
    if (files.same_file(name, journal_path(state.config_path)) || same_name(name, journal_path(state.config_path))) {
      state.output_failure = std::string("ERROR: Output file is the configuration file's journal: ") + name + ".\n";
      return 1;
    }
    std::unique_ptr<OutputSink> sink = files.create_output(name);
    if (!sink) {
      state.output_failure = std::string("ERROR: Unable to create output file: ") + name + ".\n";
      return 1;
    }
    state.output_file = std::move(sink);
  }
  return 0;
}

// A /g and /t pair: both or neither, and a group and type of one family.
// Returns 0 or an ERR_ code; `selected` tells whether the pair was given.
int check_selection(RunState& state, bool& selected) {
  const bool group = state.option_flags & OPT_GROUP_GIVEN;
  const bool type = state.option_flags & OPT_TYPE_GIVEN;
  selected = group && type;
  if (group && type) {
    int result = 0;
    const bool options_type = state.selected_type <= 36;
    if ((state.selected_group == 0) != options_type) {
      result = fail(state, ERR_INCOMPATIBLE_ARGUMENTS, "<group name> and <data type>");
    }
    if (state.selected_type >= 37) state.selected_type = static_cast<std::int16_t>(state.selected_type - 37);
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
  const std::string first_text = state.error_text;
  const int second = second_pass(argc, argv, state, files);
  if (second == 1) return 0;  // the driver stops on output_failure
  if (second != 0) {
    result = second;
    state.suggested_names.clear();  // they belong to the first pass's error
  } else {
    state.error_text = first_text;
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
    if (!Store(files, state.config_path).store_probe()) return fail(state, ERR_FILE_NOT_FOUND, state.config_path);
    if (!Store(files, state.other_path).store_probe()) return fail(state, ERR_FILE_NOT_FOUND, state.other_path);
    return 0;
  }

  if (!(state.option_flags & (OPT_SHOW | OPT_DELETE))) {
    if (!Store(files, state.config_path).store_probe()) return fail(state, ERR_FILE_NOT_FOUND, state.config_path);
    return 0;
  }

  bool selected = false;
  if (const int wrong = check_selection(state, selected); wrong != 0 || selected) return wrong;
  if (state.option_flags & OPT_SHOW) {
    state.option_flags |= OPT_FULL_DUMP;
    return 0;
  }
  return fail(state, ERR_MISSING_ARGUMENT, "/g <group name> /t <data type>");
}

}  // namespace kalvero
