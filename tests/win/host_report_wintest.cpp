// The --report file several jobs append to at once: each job's lines land
// whole, none overwrites another's and none is lost, whatever their lengths.
// Each thread here is one job, with a handle of its own on the file, as the
// processes of a job array have.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/run/report_file_win32.h"
#include "host_support.h"

namespace {

// Line `index` of job `job`: lengths differ from line to line and job to job,
// so that a line written over another, or into it, leaves a trace.
std::string JobLine(int job, int index) {
  return "{\"job\":" + std::to_string(job) + ",\"line\":" + std::to_string(index) + ",\"pad\":\"" +
         std::string(static_cast<size_t>((job * 37 + index * 11) % 90), 'x') + "\"}\n";
}

std::vector<std::string> LinesOf(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t byte : bytes) {
    line.push_back(static_cast<char>(byte));
    if (byte == '\n') lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(line);  // an unended tail is a line too, one that matches nothing
  return lines;
}

TEST(ReportFile, JobsAppendingAtOnceKeepEveryLineWhole) {
  constexpr int kJobs = 4, kLines = 300;
  HostTestFolder scratch;
  const std::string report = Utf8(scratch / L"report.jsonl");
  std::vector<std::string> failures(kJobs);
  std::vector<std::thread> jobs;
  for (int job = 0; job < kJobs; ++job) {
    jobs.emplace_back([&, job] {
      ReportFile file;
      std::string why;
      if (!file.Open(report, &why)) return void(failures[job] = "open: " + why);
      for (int index = 0; index < kLines; ++index) {
        if (!file.Append(JobLine(job, index), &why)) return void(failures[job] = "append: " + why);
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");

  std::vector<std::string> expected;
  for (int job = 0; job < kJobs; ++job) {
    for (int index = 0; index < kLines; ++index) expected.push_back(JobLine(job, index));
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadBytes(scratch / L"report.jsonl", &bytes));
  std::vector<std::string> lines = LinesOf(bytes);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> strange, lost;
  std::set_difference(lines.begin(), lines.end(), expected.begin(), expected.end(), std::back_inserter(strange));
  std::set_difference(expected.begin(), expected.end(), lines.begin(), lines.end(), std::back_inserter(lost));
  EXPECT_EQ(lost.size(), 0u) << "lines lost, the first: " << (lost.empty() ? "" : lost[0]);
  EXPECT_EQ(strange.size(), 0u) << "pieces of lines, the first: " << (strange.empty() ? "" : strange[0]);
  EXPECT_EQ(lines.size(), expected.size());
}

}  // namespace
