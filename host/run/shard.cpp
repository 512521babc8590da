#include "host/run/shard.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kMaxShards = 1000000;

bool ParseCount(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

// The elements of the share, in the order `before` gives.
template <typename T, typename Before>
void KeepShare(std::vector<T>* items, uint32_t index, uint32_t count, Before before) {
  std::stable_sort(items->begin(), items->end(), before);
  std::vector<T> kept;
  for (size_t i = index - 1; i < items->size(); i += count) kept.push_back((*items)[i]);
  *items = std::move(kept);
}

}  // namespace

bool ParseShard(const std::string& text, uint32_t* index, uint32_t* count, std::string* why) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos || !ParseCount(text.substr(0, slash), index) ||
      !ParseCount(text.substr(slash + 1), count)) {
    *why = "'" + text + "' is not K/N, share K of N (1/4 to 4/4)";
    return false;
  }
  if (*count < 1 || *count > kMaxShards) {
    *why = "N in " + text + " is outside 1 to " + std::to_string(kMaxShards);
    return false;
  }
  if (*index < 1 || *index > *count) {
    *why = "K in " + text + " is outside 1 to " + std::to_string(*count) + " (shares are counted from 1)";
    return false;
  }
  return true;
}

void TakeShard(Plan* plan, uint32_t index, uint32_t count) {
  KeepShare(&plan->jobs, index, count, [](const PlannedJob& a, const PlannedJob& b) { return a.output < b.output; });
  KeepShare(&plan->failures, index, count, std::less<std::string>());
  KeepShare(&plan->earlierOutputs, index, count,
            [](const EarlierOutput& a, const EarlierOutput& b) { return a.input < b.input; });
  KeepShare(&plan->unread, index, count, [](const UnreadInput& a, const UnreadInput& b) { return a.input < b.input; });
}
