/*
 * Hands images from worker threads to the one thread that runs the plug-in. Filter queues a
 * pointer and sleeps until Serve has marked that image done; Serve ends once the tray is empty and
 * each worker has called Leave.
 */
#include "host/run/plugin_desk.h"

#include <chrono>
#include <exception>
#include <new>

void PluginDesk::FilterOne(::Filter* filter, Handoff* handoff) {
  const std::string& name = *handoff->name;
  try {
    std::string why;
    handoff->ok = filter->Apply(handoff->image, *handoff->rowsDone, &why);
    if (!handoff->ok) {
      handoff->failure = why.empty() ? "the plug-in found no memory for a row of " + name : "cannot filter " + name + ": " + why;
    }
  } catch (const std::bad_alloc&) {
    handoff->failure =
        "cannot filter " + name + ": not enough memory for it beside the other images in work (try a smaller -j)";
  } catch (const std::exception& error) {
    handoff->failure = "cannot filter " + name + ": " + error.what();
  }
}

bool PluginDesk::Filter(Image* image, const std::string& name, const ::Filter::RowsDone& rowsDone,
                        std::string* failure) {
  // Lives on the worker's stack, which is sound because Filter does not return before `done` is
  // set.
  Handoff handoff{image, &name, &rowsDone};
  std::unique_lock<std::mutex> lock(lock_);
  tray_.push_back(&handoff);
  arrived_.notify_one();
  returned_.wait(lock, [&] { return handoff.done; });
  *failure = handoff.failure;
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
    // Unlocked while filtering, so other workers can queue meanwhile.
    lock.unlock();
    starting(*handoff->name);
    const auto start = std::chrono::steady_clock::now();
    FilterOne(filter, handoff);
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lock.lock();
    // Set under the lock; once that is released, the worker may return and the handoff is gone.
    handoff->done = true;
    // Waiting workers share one condition, so waking a single one might miss the right one.
    returned_.notify_all();
  }
}
