#include "host/run/plugin_desk.h"

#include <chrono>

bool PluginDesk::Filter(Image* image, const std::string& name, const ::Filter::RowsDone& rowsDone,
                        std::string* why) {
  Handoff handoff{image, &name, &rowsDone, why};
  std::unique_lock<std::mutex> lock(lock_);
  tray_.push_back(&handoff);
  arrived_.notify_one();
  returned_.wait(lock, [&] { return handoff.done; });
  return handoff.ok;
}

void PluginDesk::Leave() {
  std::lock_guard<std::mutex> lock(lock_);
  --workers_;
  arrived_.notify_one();
}

void PluginDesk::Serve(::Filter* filter, const std::function<void(const std::string&)>& starting, double* seconds) {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    arrived_.wait(lock, [&] { return !tray_.empty() || workers_ == 0; });
    if (tray_.empty()) return;
    Handoff* handoff = tray_.front();
    tray_.pop_front();
    lock.unlock();
    starting(*handoff->name);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = filter->Apply(handoff->image, *handoff->rowsDone, handoff->why);
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lock.lock();
    handoff->ok = ok;
    handoff->done = true;
    returned_.notify_all();
  }
}
