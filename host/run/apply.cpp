#include "host/run/apply.h"

#include <vector>

#include "host/images/image_codec.h"
#include "host/run/executor.h"

std::vector<StepResult> RefusalsOf(const Plan& plan) {
  std::vector<StepResult> refusals;
  for (const std::string& failure : plan.failures) refusals.push_back(Failed(failure));
  for (const UnreadInput& unread : plan.unread) {
    refusals.push_back(Failed("cannot read " + unread.input + ": " + NotReadText(unread.format)));
    refusals.back().notRead = FormatTitle(unread.format);
  }
  return refusals;
}

int ExecutePlan(const FilterRequest& request, const Plan& plan, Preparation* preparation, Codecs* codecs,
                FileSystem* files, Reporter* reporter) {
  for (const std::string& warning : plan.warnings) reporter->Warn(warning);
  if (plan.jobs.empty()) return reporter->End();
  for (const std::string& folder : plan.folders) {
    std::string why;
    if (!files->MakeFolderTree(folder, &why)) {
      return reporter->Fail("cannot make the output folder " + folder + ": " + why);
    }
  }
  std::vector<std::string> outputs;
  for (const PlannedJob& job : plan.jobs) {
    if (job.output != kStandardStream) outputs.push_back(job.output);
  }
  files->RemoveLeftovers(outputs);
  GridChoice grid;
  const StepResult chosen = preparation->ChooseGrid(&grid);
  if (!chosen.ok()) return reporter->Fail(chosen.message);
  for (const std::string& warning : grid.warnings) reporter->Warn(warning);
  reporter->SetGrid(DescribeGrid(grid.settings), grid.source);
  std::string why;
  const std::unique_ptr<Filter> filter = preparation->StartFilter(grid.settings, &why);
  if (!filter) return reporter->Fail(why);
  std::vector<Job> jobs;
  for (const PlannedJob& job : plan.jobs) jobs.push_back(JobFor(*files, job.input, job.output, job.format));
  RunJobs(request, {codecs, filter.get(), files}, jobs, reporter);
  return reporter->End();
}
