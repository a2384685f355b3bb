// A read-only view of a file with other bytes laid over parts of it: the
// file as a plan found it, or as a plan leaves it, judged without writing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "io/file_api.h"

namespace kalvero {

// Reads up to `size` bytes at `offset` of `file`, seen as `file_size` bytes
// long, into `buffer`, then has `lay(offset, out, end)` put its bytes over
// those read (`out` holds the bytes from `offset` to `end`). Returns how
// many bytes were read.
template <typename Lay>
std::size_t read_overlaid(File& file, std::uint64_t file_size, std::uint64_t offset, void* buffer, std::size_t size,
                          Lay&& lay) {
  if (offset >= file_size) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, file_size - offset));
  const std::size_t got = file.read_at(offset, buffer, n);
  lay(offset, static_cast<std::uint8_t*>(buffer), offset + got);
  return got;
}

}  // namespace kalvero
