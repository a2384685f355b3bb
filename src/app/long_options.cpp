/*
 * Splits off the long options and the JSON switch before the ordinary option parsing, so that what
 * remains in `argv` holds the arguments meant for the next reader. One walk over the line tests
 * each argument in turn: it is recorded in the result and dropped, rewritten, or passed on in its
 * original order.
 */
#include "app/long_options.h"

#include <cstring>

namespace kalvero {

namespace {

// --files-from=F, --jobs=N or --null, into `line`; false for any other
// argument and for a value these do not take.
bool taken_as_fleet_option(const char* arg, LongOptions& line) {
  constexpr const char kFilesFrom[] = "--files-from=";
  constexpr const char kJobs[] = "--jobs=";
  if (std::strncmp(arg, kFilesFrom, sizeof kFilesFrom - 1) == 0 && arg[sizeof kFilesFrom - 1] != '\0') {
    line.files_from = arg + sizeof kFilesFrom - 1;
    return true;
  }
  if (std::strncmp(arg, kJobs, sizeof kJobs - 1) == 0) {
    const char* digits = arg + sizeof kJobs - 1;
    unsigned jobs = 0;
    for (const char* c = digits; *c != '\0'; ++c) {
      // Testing before the multiplication bounds the value: 100000 may take one more digit, so the
      // largest number accepted is 1000009 and `unsigned` cannot wrap.
      if (*c < '0' || *c > '9' || jobs > 100000) return false;
      jobs = jobs * 10 + static_cast<unsigned>(*c - '0');
    }
    if (*digits == '\0' || jobs == 0) return false;
    line.jobs = jobs;
    return true;
  }
  if (std::strcmp(arg, "--null") == 0) {
    line.null_separated = true;
    return true;
  }
  return false;
}

}  // namespace

LongOptions read_long_options(int argc, const char* const* argv) {
  LongOptions line;
  line.argv.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  bool names_only = false;
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (names_only || i == 0) {
      line.argv.push_back(arg);
      continue;
    }
    // The "--" itself is still passed on, because the later parser needs it to know where file
    // names begin.
    if (std::strcmp(arg, "--") == 0) names_only = true;
    // A malformed value such as "--jobs=0" is not taken here and stays in `argv`, as an unknown
    // argument does.
    if (taken_as_fleet_option(arg, line)) continue;
    if (i > 0 && std::strcmp(arg, "--help") == 0) arg = "/?";
    if (i > 0 && std::strcmp(arg, "--version") == 0) line.version = true;
    if (i > 0 && (arg[0] == '/' || arg[0] == '-') && (arg[1] == 'j' || arg[1] == 'J') && arg[2] == '\0') {
      line.json = true;
      continue;
    }
    line.argv.push_back(arg);
  }
  return line;
}

}  // namespace kalvero
