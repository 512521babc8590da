// --shard K/N: every input in exactly one share, whatever order the inputs
// came in, and K/N read strictly.
#include "host/run/shard.h"

#include <gtest/gtest.h>

#include "host/cli/shard_option.h"

#include <algorithm>
#include <map>

namespace {

// Only the jobs follow `names`. The three failures, two earlier outputs and three unread inputs
// are the same in every plan, which is why the tests can expect those counts as plain numbers.
Plan PlanOf(const std::vector<std::string>& names) {
  Plan plan;
  for (const std::string& name : names) plan.jobs.push_back({"in/" + name, "out/" + name, OutputFormat::kPng});
  plan.failures = {"cannot read x.png: there is no such file", "cannot read y.png: there is no such file",
                   "cannot read z.png: there is no such file"};
  plan.earlierOutputs = {{"in/a-grid.png", "in/a.png"}, {"in/b-grid.png", "in/b.png"}};
  plan.unread = {{"in/x.heic", ImageFormat::kHeif}, {"in/y.heic", ImageFormat::kHeif}, {"in/z.avif", ImageFormat::kAvif}};
  return plan;
}

TEST(Shard, EveryInputInOneShareWhateverTheOrderItCameIn) {
  // Capitals and the two UTF-8 bytes of an accented letter are among the names, so an order that
  // depended on case or on the sign of a char would have something to trip over.
  const std::vector<std::string> names = {"b.png", "a.png", "caf\xC3\xA9.png", "A.png", "d.png", "e.png", "c.png"};
  std::vector<std::string> shuffled = names;
  std::reverse(shuffled.begin(), shuffled.end());
  // Seven names make 7 the case of one job a share, and 10 the case where shares 8 to 10 have no
  // job and must come out empty.
  for (const uint32_t count : {1u, 2u, 3u, 7u, 10u}) {
    SCOPED_TRACE("N = " + std::to_string(count));
    std::map<std::string, int> jobs, failures, earlier, unread;
    for (uint32_t k = 1; k <= count; ++k) {
      Plan one = PlanOf(names), other = PlanOf(shuffled);
      TakeShard(&one, k, count);
      TakeShard(&other, k, count);
      ASSERT_EQ(one.jobs.size(), other.jobs.size());
      for (size_t i = 0; i < one.jobs.size(); ++i) EXPECT_EQ(one.jobs[i].output, other.jobs[i].output);
      // The bounds are 7/N rounded up and down: for N = 3 that is (7 + 2) / 3 = 3 and 7 / 3 = 2,
      // met by shares of 3, 2 and 2.
      EXPECT_LE(one.jobs.size(), (names.size() + count - 1) / count) << "shares differ by one at most";
      EXPECT_GE(one.jobs.size(), names.size() / count);
      for (const PlannedJob& job : one.jobs) ++jobs[job.output];
      for (const std::string& failure : one.failures) ++failures[failure];
      for (const EarlierOutput& e : one.earlierOutputs) ++earlier[e.input];
      for (const UnreadInput& u : one.unread) ++unread[u.input];
    }
    // As many keys as names shows that no input was dropped over the N shares; a tally of 1 for
    // each shows that none was taken twice.
    EXPECT_EQ(jobs.size(), names.size());
    for (const auto& [name, times] : jobs) EXPECT_EQ(times, 1) << name;
    EXPECT_EQ(failures.size(), 3u);
    for (const auto& [message, times] : failures) EXPECT_EQ(times, 1) << message;
    EXPECT_EQ(earlier.size(), 2u);
    for (const auto& [name, times] : earlier) EXPECT_EQ(times, 1) << name;
    EXPECT_EQ(unread.size(), 3u);
    for (const auto& [name, times] : unread) EXPECT_EQ(times, 1) << name;
  }
}

TEST(Shard, TheOrderIsTheOutputsNamesByteByByte) {
  Plan plan = PlanOf({"b.png", "a.png", "A.png", "caf\xC3\xA9.png", "c.png"});
  // Share 2 of 2 takes the second and fourth of the sorted names. 'A' (0x41) sorts before 'a'
  // (0x61), and c.png before the accented name because '.' (0x2E) is below 'a'.
  TakeShard(&plan, 2, 2);
  ASSERT_EQ(plan.jobs.size(), 2u);  // out/A.png out/a.png out/b.png out/c.png out/café.png
  EXPECT_EQ(plan.jobs[0].output, "out/a.png");
  EXPECT_EQ(plan.jobs[1].output, "out/c.png");
}

TEST(Shard, KOfNIsReadStrictly) {
  // A number out of range and a text of the wrong shape get different messages. A K too long for
  // 32 bits counts as the wrong shape, not as out of range.
  const struct {
    const char* text;
    bool ok;
    uint32_t index, count;
    const char* why;
  } cases[] = {
      {"1/1", true, 1, 1, ""},
      {"3/8", true, 3, 8, ""},
      {"8/8", true, 8, 8, ""},
      {"0/8", false, 0, 0, "K in 0/8 is outside 1 to 8 (shares are counted from 1)"},
      {"9/8", false, 0, 0, "K in 9/8 is outside 1 to 8"},
      {"1/0", false, 0, 0, "N in 1/0 is outside 1 to 1000000"},
      {"1/1000001", false, 0, 0, "N in 1/1000001 is outside 1 to 1000000"},
      {"3", false, 0, 0, "'3' is not K/N"},
      {"-1/4", false, 0, 0, "'-1/4' is not K/N"},
      {"1/4/5", false, 0, 0, "'1/4/5' is not K/N"},
      {" 1/4", false, 0, 0, "' 1/4' is not K/N"},
      {"1/", false, 0, 0, "'1/' is not K/N"},
      {"99999999999/4", false, 0, 0, "is not K/N"},
  };
  for (const auto& c : cases) {
    uint32_t index = 0, count = 0;
    std::string why;
    EXPECT_EQ(ParseShard(c.text, &index, &count, &why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(index, c.index) << c.text;
      EXPECT_EQ(count, c.count) << c.text;
    } else {
      // A part of the message is enough here, so a row may leave out the hint that follows it, as
      // the one for 9/8 could.
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
}

}  // namespace
