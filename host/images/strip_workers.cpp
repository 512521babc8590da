#include "host/images/strip_workers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What the threads share: the next part to begin, the parts worked and
// handed over, and the first failure.
class Strips {
 public:
  explicit Strips(const StripPlan& plan) : plan_(plan), worked_(plan.parts, false) {}

  // One thread's share: parts until none is left or one has failed.
  void Take(unsigned thread) {
    for (size_t part; Next(&part);) {
      std::string why;
      bool ok = false;
      try {
        ok = plan_.work(part, thread, &why);
      } catch (...) {
        Fail(std::current_exception(), "");
        return;
      }
      if (!ok) return Fail(nullptr, why);
      if (!Worked(part)) return;
      if (thread == 0 && plan_.beside) plan_.beside();
    }
  }

  bool Report(std::string* why) const {
    if (exception_) std::rethrow_exception(exception_);
    if (failed_) *why = failure_;
    return !failed_;
  }

 private:
  bool Next(size_t* part) {
    std::unique_lock<std::mutex> hold(lock_);
    moved_.wait(hold, [&] {
      return failed_ || next_ == plan_.parts || !plan_.finish || plan_.window == 0 || next_ < handed_ + plan_.window;
    });
    if (failed_ || next_ == plan_.parts) return false;
    *part = next_++;
    return true;
  }

  // The part is worked; those now in order are handed over.
  bool Worked(size_t part) {
    std::lock_guard<std::mutex> hold(lock_);
    worked_[part] = true;
    for (; plan_.finish && !failed_ && handed_ < plan_.parts && worked_[handed_]; ++handed_) {
      std::string why;
      bool ok = false;
      try {
        ok = plan_.finish(handed_, &why);
      } catch (...) {
        FailLocked(std::current_exception(), "");
        return false;
      }
      if (!ok) {
        FailLocked(nullptr, why);
        return false;
      }
      moved_.notify_all();
    }
    return !failed_;
  }

  void Fail(std::exception_ptr exception, const std::string& why) {
    std::lock_guard<std::mutex> hold(lock_);
    FailLocked(exception, why);
  }

  void FailLocked(std::exception_ptr exception, const std::string& why) {
    if (!failed_) {
      exception_ = exception;
      failure_ = why;
    }
    failed_ = true;
    moved_.notify_all();
  }

  const StripPlan& plan_;
  std::mutex lock_;
  std::condition_variable moved_;  // a part handed over, or a failure
  size_t next_ = 0, handed_ = 0;
  std::vector<bool> worked_;
  bool failed_ = false;
  std::exception_ptr exception_;
  std::string failure_;
};

}  // namespace

bool RunStrips(const StripPlan& plan, std::string* why) {
  Strips strips(plan);
  const size_t threads = std::min<size_t>(std::max(1u, plan.threads), std::max<size_t>(plan.parts, 1));
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);  // before any thread starts: a thread never outlives a throw
  for (unsigned k = 1; k < threads; ++k) {
    try {
      helpers.emplace_back([&strips, k] { strips.Take(k); });
    } catch (const std::system_error&) {
      break;  // fewer helpers than asked: the parts are shared by those that started
    }
  }
  strips.Take(0);
  for (std::thread& helper : helpers) helper.join();
  return strips.Report(why);
}
