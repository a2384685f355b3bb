// The host's standard input, read to its end into memory.
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "io/file_api.h"

namespace kalvero {

StandardInput HostFileSystem::read_standard_input(std::size_t limit) {
  StandardInput input;
  char chunk[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
    // The stored size never exceeds limit, so the subtraction cannot wrap: at limit 100000, 65536
    // bytes fit, then more than 34464 are refused.
    if (got > limit - input.bytes.size()) {
      input.too_big = true;
      input.bytes.clear();
      return input;
    }
    input.bytes.append(chunk, got);
    // A short count means end of input or an error; ferror tells which.
    if (got == sizeof chunk) continue;
    if (std::ferror(stdin)) {
      input.reason = std::generic_category().message(errno != 0 ? errno : EIO);
      input.bytes.clear();
    }
    return input;
  }
}

}  // namespace kalvero
