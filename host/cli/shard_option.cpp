/*
 * Splits K/N at the slash and checks its form first, then N against the limit, then K against the
 * accepted N.
 */
#include "host/cli/shard_option.h"

namespace {

constexpr uint32_t kMaxShards = 1000000;

bool ParseCount(const std::string& text, uint32_t* value) {
  // Seven digits are enough for kMaxShards and keep std::stoul in range; signs and spaces are
  // refused too.
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

}  // namespace

bool ParseShard(const std::string& text, uint32_t* index, uint32_t* count, std::string* why) {
  const size_t slash = text.find('/');
  // Only the first slash splits: 1/2/3 fails because "2/3" is no number.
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
