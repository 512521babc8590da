/*
 * Keeps a few figures per benchmark while the console report prints. RunBenchmarks hands the
 * reporter to the library, which calls ReportRuns as results arrive; the lookups have something to
 * return only after that.
 */
#include "bench/bench_report.h"

#include <cstdio>
#include <cstring>

void CollectingReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    if (run.error_occurred) continue;
    // Repeated benchmarks are kept through their median aggregate; one run without repetitions has
    // no aggregates, so its plain iteration run stands in.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    // The function name carries no argument or "/manual_time" suffix, so it matches the registered
    // name; a later run with the same name overwrites.
    const std::string& name = run.run_name.function_name;
    // The adjusted time is in the run's own unit: 250 ms / 1e3 gives 0.25 s.
    seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    repetitions_[name] = run.repetitions;
    for (const auto& counter : run.counters) counters_[name][counter.first] = counter.second.value;
  }
}

double CollectingReporter::Seconds(const std::string& name) const {
  const auto found = seconds_.find(name);
  return found == seconds_.end() ? 0.0 : found->second;
}

double CollectingReporter::Counter(const std::string& name, const std::string& counter) const {
  const auto found = counters_.find(name);
  if (found == counters_.end()) return 0.0;
  const auto value = found->second.find(counter);
  return value == found->second.end() ? 0.0 : value->second;
}

int64_t CollectingReporter::Repetitions(const std::string& name) const {
  // Zero also marks a benchmark with no kept result, which callers can test before printing.
  const auto found = repetitions_.find(name);
  return found == repetitions_.end() ? 0 : found->second;
}

int RunBenchmarks(int argc, char** argv, CollectingReporter* reporter) {
  // Defaults first, so that the same flags given on the command line win.
  std::vector<char*> args;
  args.push_back(argv[0]);
  static char repetitions[] = "--benchmark_repetitions=21";
  static char minTime[] = "--benchmark_min_time=0.05";
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions);
  args.push_back(minTime);
  args.push_back(interleaving);
  args.push_back(aggregatesOnly);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  // Added after counting, so the terminator is not taken for an argument.
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // Initialize has removed the flags it knows and lowered count, so whatever remains after the
  // program name is unknown.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return 0;
}
