/*
 * Sorts each list of a plan and keeps every count-th element from the index-th on, so that jobs
 * given the same inputs split them without talking to each other.
 */
#include "host/run/shard.h"

#include <algorithm>
#include <vector>

namespace {

// The elements of the share, in the order `before` gives.
template <typename T, typename Before>
void KeepShare(std::vector<T>* items, uint32_t index, uint32_t count, Before before) {
  std::stable_sort(items->begin(), items->end(), before);
  std::vector<T> kept;
  // The index counts from 1: index 2 of 3 over seven items keeps positions 1 and 4, and an index
  // beyond the size keeps nothing.
  for (size_t i = index - 1; i < items->size(); i += count) kept.push_back((*items)[i]);
  *items = std::move(kept);
}

}  // namespace

void TakeShard(Plan* plan, uint32_t index, uint32_t count) {
  KeepShare(&plan->jobs, index, count, [](const PlannedJob& a, const PlannedJob& b) { return a.output < b.output; });
  KeepShare(&plan->failures, index, count, std::less<std::string>());
  KeepShare(&plan->earlierOutputs, index, count,
            [](const EarlierOutput& a, const EarlierOutput& b) { return a.input < b.input; });
  KeepShare(&plan->unread, index, count, [](const UnreadInput& a, const UnreadInput& b) { return a.input < b.input; });
}
