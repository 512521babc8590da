/*
 * Takes a planned run from its warnings to its exit status. The output folders, the grid and the
 * filter are readied in that order, and a failure in one of them ends the run through the reporter
 * before a job starts. Warnings come first, so they are heard even when the plan holds no jobs.
 * The two helpers before ExecutePlan turn a plan's refused inputs into step results and find
 * encoder options that no output format of the run takes.
 */
#include "host/run/apply.h"

#include <algorithm>
#include <vector>

#include "host/images/image_codec.h"
#include "host/images/webp_writer_choice.h"
#include "host/run/executor.h"

namespace {

// Whether any job will make a file: not when -n finds every output there
// already, as in a run again over a collection that became read-only.
bool WritesAny(const FilterRequest& request, const Plan& plan, const FileSystem& files) {
  if (!request.skipExisting) return true;
  return std::any_of(plan.jobs.begin(), plan.jobs.end(),
                     [&](const PlannedJob& job) { return !files.Exists(files.FullPath(job.output)); });
}

}  // namespace

// Callers rely on the order: EntriesBeforeWork reads the results from index plan.failures.size()
// on as plan.unread, one for one. With 2 failures, result 2 belongs to unread[0].
std::vector<StepResult> RefusalsOf(const Plan& plan) {
  std::vector<StepResult> refusals;
  for (const std::string& failure : plan.failures) refusals.push_back(Failed(failure));
  for (const UnreadInput& unread : plan.unread) {
    refusals.push_back(Failed("cannot read " + unread.input + ": " + NotReadText(unread.format)));
    refusals.back().notRead = FormatTitle(unread.format);
  }
  return refusals;
}

std::vector<std::string> ChoicesNoOutputTakes(const EncodeOptions& asked, const std::vector<OutputFormat>& formats) {
  // A negative level counts as not given. Asking for k444 cannot be told from not asking, so it
  // draws no warning.
  const struct {
    unsigned option;
    bool given;
    const char* name;
  } choices[] = {
      {kTakesQuality, asked.qualityGiven, "--quality"},
      {kTakesSubsampling, asked.jpegSubsampling != ChromaSubsampling::k444, "--subsampling"},
      {kTakesProgressive, asked.jpegProgressive, "--progressive"},
      {kTakesPngLevel, asked.pngLevel >= 0, "--png-level"},
      {kTakesNearLossless, asked.nearLossless >= 0, "--near-lossless"},
  };
  std::vector<std::string> warnings;
  for (const auto& choice : choices) {
    const auto takes = [&](OutputFormat format) { return RowOf(format) && (RowOf(format)->options & choice.option); };
    // Without the test for empty formats, a run with no jobs would warn of each option given,
    // since any_of over nothing is false.
    if (!choice.given || formats.empty() || std::any_of(formats.begin(), formats.end(), takes)) continue;
    std::string by;
    for (const FormatRow& row : FormatRows()) {
      if (row.options & choice.option) by += (by.empty() ? "" : " and ") + std::string(row.title);
    }
    warnings.push_back(std::string(choice.name) + " is for " + by + " output; no output of this run is one, and it is "
                       "not used");
  }
  return warnings;
}

int ExecutePlan(const FilterRequest& request, const Plan& plan, Preparation* preparation, Codecs* codecs,
                FileSystem* files, Reporter* reporter) {
  for (const std::string& warning : plan.warnings) reporter->Warn(warning);
  std::vector<OutputFormat> formats;
  for (const PlannedJob& job : plan.jobs) formats.push_back(job.format);
  for (const std::string& warning : ChoicesNoOutputTakes(request.encode, formats)) reporter->Warn(warning);
  const bool lossyWebp = WebpKindOf(request.encode) == WebpKind::kLossy;
  if (lossyWebp && std::find(formats.begin(), formats.end(), OutputFormat::kWebp) != formats.end()) {
    reporter->Warn(kLossyWebpWarning);
  }
  // With nothing to do, no folder is made and no filter is started.
  if (plan.jobs.empty()) return reporter->End();
  std::vector<Job> jobs;
  // Built before the first step that can fail, because stop hands the jobs to the reporter.
  for (const PlannedJob& job : plan.jobs) jobs.push_back(JobFor(*files, job.input, job.output, job.format));
  const auto stop = [&](const std::string& message) { return reporter->FailBeforeWork(jobs, message); };
  for (const std::string& folder : plan.folders) {
    std::string why;
    if (!files->MakeFolderTree(folder, &why)) {
      return stop("cannot make the output folder " + folder + ": " + why);
    }
    if (WritesAny(request, plan, *files) && !files->TakesNewFiles(folder, &why)) {
      return stop("cannot write into the output folder " + folder + ": " + why);
    }
  }
  std::vector<std::string> outputs;
  for (const PlannedJob& job : plan.jobs) {
    // Standard output leaves no file behind in a folder, so it has no leftovers to look for.
    if (job.output != kStandardStream) outputs.push_back(job.output);
  }
  files->RemoveLeftovers(outputs);
  GridChoice grid;
  const StepResult chosen = preparation->ChooseGrid(&grid);
  if (!chosen.ok()) return stop(chosen.message);
  for (const std::string& warning : grid.warnings) reporter->Warn(warning);
  reporter->SetGrid(DescribeGrid(grid.settings), grid.source);
  if (grid.saved) reporter->Tell("grid " + DescribeGrid(grid.settings) + ": saved settings (" + grid.source + ")");
  std::string why;
  // Owned here and lent to RunJobs as a plain pointer, so it has to live until that call returns.
  const std::unique_ptr<Filter> filter = preparation->StartFilter(grid.settings, &why);
  if (!filter) return stop(why);
  RunJobs(request, {codecs, filter.get(), files}, jobs, reporter);
  return reporter->End();
}
