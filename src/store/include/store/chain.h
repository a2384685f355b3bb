// The chain of records: loops in a walk from link to link, found in
// constant memory, and the walk of the chain from the file header's first
// record along the next links, as the check and every writing mode
// (deletion, undeletion, repair) take it.
#pragma once

#include <cstdint>
#include <optional>

#include "format/format.h"

namespace kalvero {

// How many distinct positions the walk from `start` visits before it comes
// back to one it has visited: Brent's cycle search. `step(p)` gives the
// position after p, or nothing where the walk ends. Nothing when the walk
// ends by itself, or when it has not come back within `max_steps` steps;
// a walk that comes back after n distinct positions does so within 4n steps.
template <typename Position, typename Step>
std::optional<std::uint64_t> positions_before_loop(Position start, Step step, std::uint64_t max_steps) {
  std::uint64_t power = 1, lam = 1, steps = 0;
  Position tortoise = start;
  std::optional<Position> hare = step(start);
  while (true) {
    if (!hare) return std::nullopt;
    if (*hare == tortoise) break;
    if (++steps > max_steps) return std::nullopt;
    if (power == lam) {
      tortoise = *hare;
      power *= 2;
      lam = 0;
    }
    hare = step(*hare);
    ++lam;
  }
  // A loop of length lam: it starts mu steps from the start.
  std::optional<Position> a = start, b = start;
  for (std::uint64_t i = 0; i < lam && b; ++i) b = step(*b);
  std::uint64_t mu = 0;
  while (a && b && *a != *b) {
    a = step(*a);
    b = step(*b);
    ++mu;
  }
  return mu + lam;
}

// How a walk of the chain ended.
enum class ChainEnd : std::uint8_t {
  Last,          // at a record whose next link is 0, or at once: no first record
  FirstOutside,  // the first record's offset holds no record header
  NextOutside,   // a next link names an offset that holds no record header
  Loop,          // the last record visited links back to one visited before
  Stopped,       // the visitor asked to stop
};

// Walks the chain from `first` along the next links. `header_at(p)` gives
// the whole record header at p, or nothing where the file holds none (0,
// outside the file, or not read). `visit(p, header)` sees each distinct
// position once, in chain order, and returns false to stop the walk. The
// walk ends at a next link of 0 or one to no header, and at the last
// position before it would come back to one it has visited; it takes no
// more than size + 1 steps, `size` being the file's: every position holds a
// header inside the file, so there are fewer distinct ones than that.
template <typename HeaderAt, typename Visit>
ChainEnd walk_chain(std::uint32_t first, std::uint64_t size, HeaderAt&& header_at, Visit&& visit) {
  if (first == 0) return ChainEnd::Last;
  if (!header_at(first)) return ChainEnd::FirstOutside;
  const auto step = [&header_at](std::uint32_t p) -> std::optional<std::uint32_t> {
    const std::optional<RecordHeader> h = header_at(p);
    if (!h || h->next == 0 || !header_at(h->next)) return std::nullopt;
    return h->next;
  };
  const std::optional<std::uint64_t> loop_after = positions_before_loop(first, step, 4 * size + 4);
  std::uint32_t position = first;
  for (std::uint64_t count = 1; count <= size + 1; ++count) {
    const std::optional<RecordHeader> h = header_at(position);
    if (!h) return ChainEnd::NextOutside;  // read before, but not again
    if (!visit(position, *h)) return ChainEnd::Stopped;
    if (h->next == 0) return ChainEnd::Last;
    if (!header_at(h->next)) return ChainEnd::NextOutside;
    if (loop_after && count == *loop_after) return ChainEnd::Loop;
    position = h->next;
  }
  return ChainEnd::Last;
}

}  // namespace kalvero
