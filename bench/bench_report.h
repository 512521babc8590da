// Shared by the native benchmark programs: sensible defaults for the run and
// a reporter that prints Google Benchmark's usual console lines while keeping
// each benchmark's time, so that a program can print its own summary table
// (ratios, microseconds per paint) after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps, for each benchmark name, the median real time per iteration in
// seconds and the median of each user counter (the plain values when a
// benchmark ran once).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override;
  // Seconds per iteration of the named benchmark; 0 when it did not run.
  double Seconds(const std::string& name) const;
  // The median of a user counter of the named benchmark; 0 when absent.
  double Counter(const std::string& name, const std::string& counter) const;
  // How many repetitions the kept values are the median of.
  int64_t Repetitions(const std::string& name) const;

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, int64_t> repetitions_;
};

// Runs Google Benchmark with the program's arguments. Defaults that the
// command line may override: 21 short repetitions (0.05 s each) in random
// interleaved order, so that the passes compared with each other see the
// same machine load, and only the aggregates reported. Returns 0 when the arguments were understood.
int RunBenchmarks(int argc, char** argv, CollectingReporter* reporter);
