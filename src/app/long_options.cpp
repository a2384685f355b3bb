#include "app/long_options.h"

#include <cstring>

namespace kalvero {

LongOptions read_long_options(int argc, const char* const* argv) {
  LongOptions line;
  line.argv.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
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
