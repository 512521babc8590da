// The one voice of a run: failures, warnings and notes, the progress line,
// the lines of images written, the summary and the exit status. The steps
// and the workers say what happened; only this prints it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/progress.h"
#include "host/run/console.h"
#include "host/run/report_record.h"
#include "host/run/steps.h"

// The exit status of a run stopped by Ctrl+C, as a shell reports a program
// stopped so.
constexpr int kInterruptedStatus = 130;

// Seconds an image spent in each stage.
struct StageSeconds {
  double decode = 0, filter = 0, encode = 0, write = 0;
};

// How one image ended, with what was said about it on the way.
struct JobReport {
  StepResult result;
  std::vector<Note> notes;
  int32_t width = 0, height = 0;
  StageSeconds seconds;
  uint64_t bytes = 0;  // of the output written
};

class Reporter {
 public:
  // `many`: a run with -d, which counts and sums up; `jobs` are the images
  // planned, `refused` the inputs that failed before any work (those of a
  // format this build does not read counted apart), `earlier` the inputs
  // left out as earlier outputs (counted in the summary, and each named
  // with -v). Every word goes to `console`.
  Reporter(Console* console, const FilterRequest& request, bool many, size_t jobs,
           const std::vector<StepResult>& refused, const std::vector<std::string>& earlier = {});

  // A failure that ends the run before any image (exit 1).
  int Fail(const std::string& message);
  // The same once the jobs are known: the report records each as failed
  // with the message.
  int FailBeforeWork(const std::vector<Job>& jobs, const std::string& message);
  void Warn(const std::string& message);
  // A line asked for (--times), said even with -q.
  void Say(const std::string& message);
  // A line worth knowing that is no warning, not said with -q.
  void Tell(const std::string& message);
  // -v: the grid every image gets and where it came from.
  void SetGrid(const std::string& grid, const std::string& source);
  // --report: a line for each input into `sink` (named `name` in messages)
  // from now on, after the lines `before` (the inputs that ended before any
  // work). A line that cannot be written is said once and fails the run.
  void RecordTo(RecordSink* sink, const std::string& name, const std::vector<RecordEntry>& before);

  // A worker takes an image; the plug-in starts on one.
  void Begin();
  void Filtering(const std::string& inputName);
  // One image's progress through its stages, for a long single image.
  bool WantsStageProgress(uint64_t pixels) const;
  void StageProgress(const std::string& name, Stage stage, int percent);
  void GridRows(const std::string& name, int32_t rows, int32_t height);
  void EndStage();

  void Finished(const Job& job, const JobReport& report);

  // Clears the progress line; the summary of a run with -d unless -q.
  // Returns the exit status (kInterruptedStatus after Interrupted).
  int End();
  // After Ctrl+C: "interrupted", and what was and was not done; the run's
  // last words, after which nothing more is said. `placed`: the outputs on
  // disk under their names once no more can be, which the summary counts as
  // written, whether or not their workers have said so yet. Returns
  // kInterruptedStatus.
  int Interrupted(std::optional<size_t> placed = std::nullopt);

 private:
  void Redraw();
  void Print(const std::string& line);
  void CountFailure(const StepResult& result);  // under the lock, or before the workers start
  void Count(const StepResult& result);
  void Record(const RecordEntry& entry);
  RecordEntry EntryOf(const Job& job, const JobReport& report) const;
  // The line of an image that was not written, as -q and -v allow it.
  void SayNotWritten(const Job& job, const StepResult& result);
  BatchCounts Counts() const;

  Console* const console_;
  std::mutex lock_;
  const bool quiet_, verbose_, many_, forced_, terminal_;
  const bool redrawn_;  // a run with -d draws one line in place
  const size_t total_, refused_;
  size_t begun_ = 0, done_ = 0, written_ = 0, failed_ = 0, skipped_ = 0, present_ = 0;
  std::map<std::string, size_t> notRead_;  // by the format's title
  std::string firstSkipped_;  // the output of the first line of a skip, for the one line -q says
  const size_t earlier_;
  std::string current_, grid_;
  RecordSink* sink_ = nullptr;
  std::string sinkName_;
  bool recordFailed_ = false;
  bool ended_ = false;
  std::atomic<bool> interrupted_{false};  // after Ctrl+C: nothing is said or drawn again
  const std::chrono::steady_clock::time_point start_;
};

// Words of a run said before its reporter is made, or after it is gone,
// worded as the reporter words them: a line, and a usage error with where
// help on `verb` is (returns 2).
void TellUser(Console* console, const std::string& message);
int TellUsageError(Console* console, const std::string& message, const std::string& verb);

// The seconds since `start`, and seconds as the run's lines show them
// ("1.25 s").
double SecondsSince(std::chrono::steady_clock::time_point start);
std::string SecondsText(double seconds);
