// How far a reader or a writer has got with one image, for its progress
// line: handed to the codec with the call, and told `done` of `total` as it
// gets through the pixels (or through its own steps; the caller looks only
// at the ratio). Called on the thread that made the call, never on a
// helper thread of the codec's.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

class StageProgress {
 public:
  using Heard = std::function<void(uint64_t done, uint64_t total)>;

  // Nobody listens.
  StageProgress() = default;
  explicit StageProgress(Heard heard) : heard_(std::move(heard)) {}

  void operator()(uint64_t done, uint64_t total) const {
    if (heard_) heard_(done, total);
  }

 private:
  Heard heard_;
};
