// The one way the host's codecs share a picture's strips among threads (the
// PNG and JPEG writers' strips, a picture's pages zeroed): numbered parts,
// each taken by the next thread free, the calling thread one of them.
//
// One failure convention: a part fails by returning false with its words,
// or by throwing (std::bad_alloc, say). The first failure stops every part
// not yet begun; once every thread has stopped, RunStrips returns false
// with the words, or throws the exception again, on the calling thread.
// A helper thread that cannot be started leaves its share to those that
// were; nothing is lost but time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct StripPlan {
  // `thread` tells the threads apart, for what each keeps from part to
  // part: 0 the calling thread, 1 to threads - 1 the helpers.
  using Work = std::function<bool(size_t part, unsigned thread, std::string* why)>;
  size_t parts = 0;      // numbered 0 to parts - 1
  unsigned threads = 1;  // at most this many at once, the calling thread included (0: 1)
  Work work;             // on any of the threads, a part at a time each
  // When set: each part, once worked, handed over in the parts' order, one
  // at a time; a part is begun only while it is fewer than `window` parts
  // past the first not yet handed over (0: no bound).
  std::function<bool(size_t part, std::string* why)> finish;
  size_t window = 0;
  // When set: called on the calling thread after each part it worked
  // itself, for a progress line.
  std::function<void()> beside;
};

bool RunStrips(const StripPlan& plan, std::string* why);
