// The strips' scheduler: every part once, handed over in order within the
// window, and its one failure convention, words or an exception, reported
// on the calling thread after every thread has stopped.
#include "host/images/strip_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(StripWorkers, EveryPartOnceAndHandedOverInOrderWithinTheWindow) {
  for (const unsigned threads : {1u, 4u}) {
    std::mutex lock;
    std::vector<int> worked(40, 0);
    std::vector<size_t> handed;
    std::set<unsigned> threadsSeen;
    size_t mostAhead = 0;
    std::atomic<size_t> besides{0};
    const std::thread::id caller = std::this_thread::get_id();
    StripPlan plan;
    plan.parts = worked.size();
    plan.threads = threads;
    plan.window = 3;
    plan.work = [&](size_t part, unsigned thread, std::string*) {
      std::lock_guard<std::mutex> hold(lock);
      ++worked[part];
      threadsSeen.insert(thread);
      mostAhead = std::max(mostAhead, part - handed.size());
      EXPECT_EQ(thread == 0, std::this_thread::get_id() == caller);
      return true;
    };
    plan.finish = [&](size_t part, std::string*) {
      std::lock_guard<std::mutex> hold(lock);
      handed.push_back(part);
      return true;
    };
    plan.beside = [&] {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      ++besides;
    };
    std::string why;
    ASSERT_TRUE(RunStrips(plan, &why)) << why;
    EXPECT_EQ(worked, std::vector<int>(40, 1)) << threads << " threads";
    std::vector<size_t> inOrder(40);
    for (size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = i;
    EXPECT_EQ(handed, inOrder);
    EXPECT_LT(mostAhead, 3u) << "a part begun a window or more past the first not handed over";
    EXPECT_LE(*threadsSeen.rbegin(), threads - 1);
    // After each of the caller's own parts, on the caller (checked in the
    // call): alone it does them all; beside helpers, which may take every
    // part before it takes one, how many is not known.
    if (threads == 1) EXPECT_EQ(besides.load(), 40u);
  }
}

// One thread, so that which parts ran is certain: those after the failing
// one are never begun, and the failure is the first one's.
TEST(StripWorkers, TheFirstFailureStopsThePartsNotBegunAndIsReportedOnTheCaller) {
  const struct {
    const char* name;
    bool inFinish;
    bool throws;
  } cases[] = {
      {"a part's words", false, false},
      {"a part's exception", false, true},
      {"a hand-over's words", true, false},
      {"a hand-over's exception", true, true},
  };
  for (const auto& c : cases) {
    std::vector<size_t> begun;
    const auto strike = [&](size_t part, std::string* why) {
      if (part != 2) return true;
      if (c.throws) throw std::bad_alloc();
      *why = "part 2 gave up";
      return false;
    };
    StripPlan plan;
    plan.parts = 6;
    plan.threads = 1;
    plan.work = [&](size_t part, unsigned, std::string* why) {
      begun.push_back(part);
      return c.inFinish || strike(part, why);
    };
    if (c.inFinish) plan.finish = strike;
    std::string why;
    if (c.throws) {
      EXPECT_THROW(RunStrips(plan, &why), std::bad_alloc) << c.name;
    } else {
      EXPECT_FALSE(RunStrips(plan, &why)) << c.name;
      EXPECT_EQ(why, "part 2 gave up") << c.name;
    }
    EXPECT_EQ(begun, (std::vector<size_t>{0, 1, 2})) << c.name;
  }
}

}  // namespace
