/*
 * Keeps each thread's current listener: construction installs one and destruction restores the
 * previous, so listeners must nest on their own thread.
 */
#include "host/images/stage_progress.h"

#include <utility>

namespace {

thread_local StageListener* t_listener = nullptr;

}  // namespace

StageListener::StageListener(Heard heard) : heard_(std::move(heard)), previous_(t_listener) { t_listener = this; }

StageListener::~StageListener() { t_listener = previous_; }

void ReportStageProgress(uint64_t done, uint64_t total) {
  if (t_listener && t_listener->heard_) t_listener->heard_(done, total);
}
