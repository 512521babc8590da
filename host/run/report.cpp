/*
 * Turns what the steps and workers report into console lines, record lines, counters and one exit
 * status. A worker's image passes through Begin, Filtering and Finished, and each of these takes
 * lock_ before it touches the counters. The private helpers take no lock themselves, since the
 * mutex is not recursive and their callers may hold it already. End or Interrupted closes the run,
 * and once interrupted_ is set Print, Record and the progress calls do nothing.
 */
#include "host/run/report.h"

#include <algorithm>
#include <cstdio>

#include "host/run/paths.h"

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so a stage or a run cannot come out
// negative.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string SecondsText(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// Refused inputs count towards the total although they are no jobs: with 10 jobs and 2 refused,
// total_ is 12. redrawn_ reads terminal_, so terminal_ has to stay declared before it in the
// class, as members are initialised in that order.
Reporter::Reporter(Console* console, const FilterRequest& request, bool many, size_t jobs,
                   const std::vector<StepResult>& refused, const std::vector<std::string>& earlier)
    : console_(console),
      quiet_(request.quiet),
      verbose_(request.verbose && !request.quiet),
      many_(many),
      forced_(request.progress),
      terminal_(console->IsTerminal()),
      redrawn_(many && !request.quiet && (request.progress || terminal_)),
      total_(jobs + refused.size()),
      refused_(refused.size()),
      earlier_(earlier.size()),
      start_(Clock::now()) {
  // Refusals are printed even with -q, because they are failures.
  for (const StepResult& refusal : refused) {
    CountFailure(refusal);
    Print(refusal.message);
  }
  if (!quiet_) {
    for (const std::string& message : earlier) Print("note: " + message);
  }
  // Refused inputs are done from the start, so done_ can reach total_; Interrupted subtracts them
  // again to get back to jobs.
  done_ = refused.size();
}

void TellUser(Console* console, const std::string& message) { console->Line("qrlhost: " + message); }

int TellUsageError(Console* console, const std::string& message, const std::string& verb) {
  TellUser(console, message);
  console->Line("see 'qrlhost help " + verb + "'");
  return 2;
}

// The flag is atomic because callers such as Warn and Tell come here without the lock.
void Reporter::Print(const std::string& line) {
  if (!interrupted_) TellUser(console_, line);
}

int Reporter::Fail(const std::string& message) {
  Print(message);
  return 1;
}

// The message is printed once however many jobs there are, while the record gets one entry for
// each. The failure counters stay as they are, so the caller has to use the returned status rather
// than End's.
int Reporter::FailBeforeWork(const std::vector<Job>& jobs, const std::string& message) {
  std::lock_guard<std::mutex> guard(lock_);
  Print(message);
  JobReport report;
  report.result = Failed(message);
  for (const Job& job : jobs) Record(EntryOf(job, report));
  return 1;
}

void Reporter::Warn(const std::string& message) {
  if (!quiet_) Print("warning: " + message);
}

void Reporter::Say(const std::string& message) { Print(message); }

void Reporter::Tell(const std::string& message) {
  if (!quiet_) Print(message);
}

// Written without the lock, so it must be called before workers run; entries recorded earlier
// carry an empty grid.
void Reporter::SetGrid(const std::string& grid, const std::string& source) { grid_ = grid + " (from " + source + ")"; }

// The sink is borrowed, not owned, and has to outlive the last Record.
void Reporter::RecordTo(RecordSink* sink, const std::string& name, const std::vector<RecordEntry>& before) {
  std::lock_guard<std::mutex> guard(lock_);
  sink_ = sink;
  sinkName_ = name;
  for (const RecordEntry& entry : before) Record(entry);
}

void Reporter::Record(const RecordEntry& entry) {
  std::string why;
  // The order matters: Append is reached only with a sink, before any earlier failure and before
  // an interruption. After one failed line no more are tried, and recordFailed_ makes End return
  // 1.
  if (!sink_ || recordFailed_ || interrupted_ || sink_->Append(RecordLine(entry), &why)) return;
  recordFailed_ = true;
  Print("cannot write the report " + sinkName_ + ": " + why);
}

RecordEntry Reporter::EntryOf(const Job& job, const JobReport& report) const {
  RecordEntry entry;
  entry.input = job.inputName;
  entry.output = job.outputName;
  const Outcome outcome = report.result.outcome;
  // An output that was already there is recorded as "skipped" too; only the reason tells the two
  // apart.
  entry.status = outcome == Outcome::kWritten ? "written" : outcome == Outcome::kFailed ? "failed" : "skipped";
  entry.reason = report.result.message;
  entry.bytes = outcome == Outcome::kWritten ? report.bytes : 0;
  entry.width = report.width;
  entry.height = report.height;
  entry.grid = grid_;
  const StageSeconds& s = report.seconds;
  // The sum of the four stages, not the time from start to end, so waiting between stages is not
  // in it.
  entry.seconds = s.decode + s.filter + s.encode + s.write;
  entry.ended = std::chrono::system_clock::now();
  return entry;
}

void Reporter::Begin() {
  std::lock_guard<std::mutex> guard(lock_);
  ++begun_;
}

void Reporter::Filtering(const std::string& inputName) {
  std::lock_guard<std::mutex> guard(lock_);
  // The file name alone: a whole path would wrap the line, and a wrapped
  // line is not redrawn in place.
  current_ = NamePart(inputName);
  Redraw();
}

// Reads only const members, so it needs no lock. A run with many images has its one batch line
// instead.
bool Reporter::WantsStageProgress(uint64_t pixels) const {
  return !many_ && ShouldShowProgress(quiet_, forced_, terminal_, pixels);
}

// A worker's progress is drawn under the reporter's lock, so that none
// comes after the line that says the run was interrupted.
void Reporter::StageProgress(const std::string& name, Stage stage, int percent) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!interrupted_) console_->ShowProgress(StageProgressText(name, stage, percent, SecondsSince(start_)));
}

void Reporter::GridRows(const std::string& name, int32_t rows, int32_t height) {
  // Tested before locking, so rows that are no progress step do not contend for the lock.
  if (!IsProgressStep(rows, height)) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!interrupted_) console_->ShowProgress(ProgressText(name, rows, height));
}

void Reporter::EndStage() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!interrupted_) console_->ClearProgress();
}

void Reporter::Count(const StepResult& result) {
  switch (result.outcome) {
    case Outcome::kWritten: ++written_; break;
    case Outcome::kFailed: CountFailure(result); break;
    case Outcome::kSkipped: ++skipped_; break;
    case Outcome::kAlreadyThere: ++present_; break;
  }
}

// A failure is always said; an output left as it was is said once at the
// end under -q; one already there (-n) only under -v.
void Reporter::SayNotWritten(const Job& job, const StepResult& result) {
  switch (result.outcome) {
    case Outcome::kWritten: break;
    case Outcome::kFailed: Print(result.message); break;
    case Outcome::kSkipped:
      if (!quiet_) Print(result.message);
      // Kept whether or not -q is set, though only End's quiet line uses it.
      if (firstSkipped_.empty()) firstSkipped_ = job.outputName;
      break;
    case Outcome::kAlreadyThere:
      if (verbose_) Print("note: " + result.message);
      break;
  }
}

BatchCounts Reporter::Counts() const {
  BatchCounts counts{written_, failed_, skipped_, earlier_, 0, 0, notRead_};
  counts.present = present_;
  return counts;
}

// done_ goes up first so that the printed count includes this image, and the redraw comes last so
// that it shows the new count.
void Reporter::Finished(const Job& job, const JobReport& report) {
  std::lock_guard<std::mutex> guard(lock_);
  ++done_;
  const Outcome outcome = report.result.outcome;
  Count(report.result);
  Record(EntryOf(job, report));
  for (const Note& note : report.notes) {
    if (!quiet_) Print((note.kind == Note::Kind::kWarning ? "warning: " : "note: ") + note.text);
  }
  if (outcome != Outcome::kWritten) {
    SayNotWritten(job, report.result);
  } else if (!quiet_ && !redrawn_) {
    // With 2 refused inputs and 10 jobs, the first image to end as written reads "3 / 12 ".
    const std::string count = many_ ? std::to_string(done_) + " / " + std::to_string(total_) + " " : "";
    Print(count + WrittenText(job, report.width, report.height));
  }
  if (verbose_ && outcome == Outcome::kWritten) {
    const StageSeconds& s = report.seconds;
    Print((job.inputName.empty() ? std::string("demo") : job.inputName) + ": grid " + grid_ + "; decode " +
          SecondsText(s.decode) + ", plug-in " + SecondsText(s.filter) + ", encode " + SecondsText(s.encode) + ", write " +
          SecondsText(s.write));
  }
  Redraw();
}

// An input of an unread format adds to its title's count and leaves failed_ alone; End checks both
// for the status.
void Reporter::CountFailure(const StepResult& result) {
  if (result.notRead.empty()) {
    ++failed_;
  } else {
    ++notRead_[result.notRead];
  }
}

void Reporter::Redraw() {
  if (redrawn_ && !interrupted_) {
    console_->ShowProgress(BatchProgressText(done_, total_, done_ < total_ ? current_ : "", SecondsSince(start_)));
  }
}

int Reporter::End() {
  std::lock_guard<std::mutex> guard(lock_);
  // Lets an Interrupted that comes after this leave out a second summary.
  ended_ = true;
  if (!interrupted_) console_->ClearProgress();
  if (many_ && !quiet_) Print(BatchSummary(Counts()));
  // With 3 skipped, the line names the first output and "2 more existing outputs".
  if (quiet_ && skipped_) {  // the status is 1: one line says why
    Print("will not overwrite " + firstSkipped_ +
          (skipped_ > 1 ? " and " + std::to_string(skipped_ - 1) + " more existing outputs" : "") +
          " (use -y, or -n to take " + (skipped_ > 1 ? "them" : "it") + " as done)");
  }
  if (interrupted_) return kInterruptedStatus;
  // Outputs already there do not affect the status, unlike skipped ones.
  return failed_ || !notRead_.empty() || skipped_ || recordFailed_ ? 1 : 0;
}

int Reporter::Interrupted(std::optional<size_t> placed) {
  std::lock_guard<std::mutex> guard(lock_);
  if (interrupted_) return kInterruptedStatus;
  console_->ClearProgress();
  Print("interrupted");
  if (many_ && !quiet_ && !ended_) {
    BatchCounts counts = Counts();
    // Files can be in place before their workers reach Finished, so the larger number is the truer
    // one.
    if (placed) counts.written = std::max(*placed, written_);
    // The jobs that ended: the outputs on disk, and those that ended
    // otherwise (the refused inputs are among the failures, not the jobs).
    const size_t ended = counts.written + (done_ - refused_ - written_);
    // Say 12 in total, 2 refused, 6 begun, done_ 5, written_ 2 and 3 placed: ended is 3 + (5 - 2 -
    // 2) = 4, so 2 were stopped and 12 - 2 - 6 = 4 not started. The comparison keeps the unsigned
    // subtraction from wrapping.
    counts.stopped = begun_ > ended ? begun_ - ended : 0;
    counts.notStarted = total_ - refused_ - begun_;
    Print(BatchSummary(counts));
  }
  // Set only after the last words, since Print is silent from here on; a second call returns at
  // the top.
  interrupted_ = true;
  return kInterruptedStatus;
}
