// The plug-in's in-tray. Its settings and row buffer are process-wide, so
// one thread, the one that loaded it, calls it, one whole image at a time;
// a worker puts its image here and waits until it comes back filtered. The
// tray holds at most one image per worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host/images/image.h"
#include "host/run/filter.h"

class PluginDesk {
 public:
  explicit PluginDesk(size_t workers) : workers_(workers) {}

  // Worker side: false, with the whole line in *failure, when the plug-in
  // found no memory for its row, said why it failed (Filter::Apply) or its
  // stage threw (memory running out around it, say): the plug-in's thread
  // goes on with the next image.
  // `rowsDone`, when set, hears the plug-in's progress on the plug-in's
  // thread.
  bool Filter(Image* image, const std::string& name, const ::Filter::RowsDone& rowsDone, std::string* failure);

  // Worker side, once it has taken its last image.
  void Leave();

  // The plug-in's thread: filters what arrives until every worker has
  // left. `starting` hears the name of each image as it goes in; *seconds
  // sums the plug-in's time.
  void Serve(::Filter* filter, const std::function<void(const std::string&)>& starting, double* seconds);

 private:
  struct Handoff {
    Image* image;
    const std::string* name;
    const ::Filter::RowsDone* rowsDone;
    bool done = false;
    bool ok = false;
    std::string failure = std::string();
  };

  // The plug-in's stage for one image; never throws.
  static void FilterOne(::Filter* filter, Handoff* handoff);
  std::mutex lock_;
  std::condition_variable arrived_, returned_;
  std::deque<Handoff*> tray_;
  size_t workers_;
};
