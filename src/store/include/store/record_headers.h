// The record headers of an open file, each read once: the whole 20 bytes at
// a usable position inside the file, or nothing. What every walk of the
// chain, the check, the repair, the undeletion, the plan rules and the
// proven records read record headers through.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "format/format.h"
#include "io/file_api.h"
#include "store/reader.h"

namespace kalvero {

class RecordHeaders {
 public:
  RecordHeaders(File& file, std::uint64_t size) : file_(file), size_(size) {}

  // The header at `at` as read, with its bytes; nothing at 0, at 2^31 or
  // more, past the end of the file, or where fewer than 20 bytes came.
  const std::optional<RecordHeaderRead>& read(std::uint32_t at) {
    const auto [it, first_time] = read_.try_emplace(at);
    if (first_time && as_signed(at) > 0 && std::uint64_t{at} + RECORD_HEADER_SIZE <= size_) {
      RecordHeaderRead r = read_record_header(&file_, at);
      if (r.header_whole()) {
        it->second = r;
      } else {
        unreadable_ = true;
      }
    }
    return it->second;
  }
  // The header alone, as walk_chain asks for it.
  std::optional<RecordHeader> operator()(std::uint32_t at) {
    const std::optional<RecordHeaderRead>& r = read(at);
    if (!r) return std::nullopt;
    return r->header;
  }
  // Whether a header inside the file could not be read in full.
  bool unreadable() const { return unreadable_; }
  std::uint64_t file_size() const { return size_; }

 private:
  File& file_;
  std::uint64_t size_;
  std::unordered_map<std::uint32_t, std::optional<RecordHeaderRead>> read_;
  bool unreadable_ = false;
};

}  // namespace kalvero
