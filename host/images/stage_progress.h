// How far the long stages of one image have gone, for its progress line.
// Decoding and encoding call ReportStageProgress as they get through the
// pixels (for an image of `total` pixels, `done` of them so far); whoever
// wants to hear of it on that thread holds a StageListener meanwhile.
#pragma once

#include <cstdint>
#include <functional>

void ReportStageProgress(uint64_t done, uint64_t total);

class StageListener {
 public:
  using Heard = std::function<void(uint64_t done, uint64_t total)>;
  explicit StageListener(Heard heard);
  StageListener(const StageListener&) = delete;
  StageListener& operator=(const StageListener&) = delete;
  ~StageListener();

 private:
  Heard heard_;
  StageListener* previous_;
  friend void ReportStageProgress(uint64_t done, uint64_t total);
};
