#include "host/run/report.h"

#include <cstdio>

#include "host/run/paths.h"

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string SecondsText(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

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
  for (const StepResult& refusal : refused) {
    CountFailure(refusal);
    Print(refusal.message);
  }
  if (verbose_) {
    for (const std::string& message : earlier) Print("note: " + message);
  }
  done_ = refused.size();
}

void TellUser(Console* console, const std::string& message) { console->Line("qrlhost: " + message); }

int TellUsageError(Console* console, const std::string& message, const std::string& verb) {
  TellUser(console, message);
  console->Line("see 'qrlhost help " + verb + "'");
  return 2;
}

void Reporter::Print(const std::string& line) {
  if (!interrupted_) TellUser(console_, line);
}

int Reporter::Fail(const std::string& message) {
  Print(message);
  return 1;
}

void Reporter::Warn(const std::string& message) {
  if (!quiet_) Print("warning: " + message);
}

void Reporter::Say(const std::string& message) { Print(message); }

void Reporter::SetGrid(const std::string& grid, const std::string& source) { grid_ = grid + " (from " + source + ")"; }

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
  if (!IsProgressStep(rows, height)) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!interrupted_) console_->ShowProgress(ProgressText(name, rows, height));
}

void Reporter::EndStage() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!interrupted_) console_->ClearProgress();
}

void Reporter::Finished(const Job& job, const JobReport& report) {
  std::lock_guard<std::mutex> guard(lock_);
  ++done_;
  const Outcome outcome = report.result.outcome;
  switch (outcome) {
    case Outcome::kWritten: ++written_; break;
    case Outcome::kFailed: CountFailure(report.result); break;
    case Outcome::kSkipped: ++skipped_; break;
  }
  for (const Note& note : report.notes) {
    if (!quiet_) Print((note.kind == Note::Kind::kWarning ? "warning: " : "note: ") + note.text);
  }
  if (outcome != Outcome::kWritten) {
    Print(report.result.message);
  } else if (!quiet_ && !redrawn_) {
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
  ended_ = true;
  if (!interrupted_) console_->ClearProgress();
  if (many_ && !quiet_) Print(BatchSummary({written_, failed_, skipped_, earlier_, 0, 0, notRead_}));
  if (interrupted_) return kInterruptedStatus;
  return failed_ || !notRead_.empty() || skipped_ ? 1 : 0;
}

int Reporter::Interrupted() {
  std::lock_guard<std::mutex> guard(lock_);
  if (interrupted_) return kInterruptedStatus;
  console_->ClearProgress();
  Print("interrupted");
  if (many_ && !quiet_ && !ended_) {
    const size_t finished = done_ - refused_, jobs = total_ - refused_;
    Print(BatchSummary({written_, failed_, skipped_, earlier_, begun_ - finished, jobs - begun_, notRead_}));
  }
  interrupted_ = true;
  return kInterruptedStatus;
}
