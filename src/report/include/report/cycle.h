// Loops in a walk from link to link, found in constant memory.
#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace kalvero
