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

// The header at `at`, read in full: nothing at 0, at 2^31 or more, past the
// end of the file (of `size` bytes), or where fewer than 20 bytes came.
inline std::optional<RecordHeaderRead> whole_record_header(File& file, std::uint64_t size, std::uint32_t at) {
  if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return std::nullopt;
  RecordHeaderRead r = read_record_header(&file, at);
  if (!r.header_whole()) return std::nullopt;
  return r;
}

// Each header read once, through whole_record_header.
class RecordHeaders {
 public:
  RecordHeaders(File& file, std::uint64_t size) : file_(file), size_(size) {}

  // The header at `at` as read, with its bytes; nothing at 0, at 2^31 or
  // more, past the end of the file, or where fewer than 20 bytes came.
  const std::optional<RecordHeaderRead>& read(std::uint32_t at) {
    const auto [it, first_time] = read_.try_emplace(at);
    if (first_time && as_signed(at) > 0 && std::uint64_t{at} + RECORD_HEADER_SIZE <= size_) {
      it->second = whole_record_header(file_, size_, at);
      unreadable_ = unreadable_ || !it->second;
    }
    return it->second;
  }
  // The header alone, as walk_chain asks for it.
  std::optional<RecordHeader> operator()(std::uint32_t at) {
    const std::optional<RecordHeaderRead>& r = read(at);
    if (!r) return std::nullopt;
    return r->header;
  }
  // The header at `at` when it was read already; nullptr when it was not
  // asked for yet.
  const std::optional<RecordHeaderRead>* known(std::uint32_t at) const {
    const auto it = read_.find(at);
    return it == read_.end() ? nullptr : &it->second;
  }
  // Holds the header at `at` as read already elsewhere.
  void put(std::uint32_t at, const RecordHeaderRead& read) { read_.insert_or_assign(at, read); }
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
