#include "host/run/apply_win32.h"

#include "host/plugin_link/plugin_folder_win32.h"
#include "host/plugin_link/plugin_paths_win32.h"
#include "host/run/executor_win32.h"
#include "host/run/grid_settings_win32.h"
#include "host/run/grid_source.h"
#include "host/run/interrupt_win32.h"
#include "host/run/leftovers_win32.h"
#include "host/run/plan.h"
#include "host/run/survey_win32.h"
#include "host/system/text_win32.h"

namespace {

Plan PlanFor(const FilterRequest& request) {
  PlanRequest wanted;
  wanted.output = request.output;
  wanted.outDir = request.outDir;
  if (request.formatGiven || !request.output.empty()) wanted.format = request.format;
  wanted.suffix = request.suffix;
  wanted.recursive = request.recursive;
  wanted.outputIsFolder = NamesFolder(request.output);
  std::vector<InputListing> listings;
  for (const std::string& input : request.inputs) listings.push_back(Survey(input, request.recursive));
  return MakePlan(wanted, listings, FoldedName);
}

// Everything a run needs before its first image: the output folders, the
// grid, the plug-in's private settings folder and the plug-in; then the
// jobs.
int Execute(const Command& command, const Plan& plan, Reporter* reporter) {
  const FilterRequest& request = command.filter;
  for (const std::string& warning : plan.warnings) reporter->Warn(warning);
  if (plan.jobs.empty()) return reporter->End();
  for (const std::string& folder : plan.folders) {
    std::string why;
    if (!MakeFolderTree(folder, &why)) return reporter->Fail("cannot make the output folder " + folder + ": " + why);
  }
  std::vector<std::string> outputs;
  for (const PlannedJob& job : plan.jobs) outputs.push_back(job.output);
  RemoveLeftovers(outputs);
  GridChoice grid;
  const StepResult chosen = ChooseGrid(command, &grid);
  if (!chosen.ok()) return reporter->Fail(chosen.message);
  reporter->SetGrid(DescribeGrid(grid.settings), grid.source);
  PrivateSettingsFolder settingsFolder;
  std::string why;
  if (!settingsFolder.Create(grid.settings, &why)) return reporter->Fail("cannot hand the settings to the plug-in: " + why);
  Plugin plugin;
  if (!LoadPluginFor(command, &plugin, &why)) return reporter->Fail(why);
  std::vector<Job> jobs;
  for (const PlannedJob& job : plan.jobs) jobs.push_back(JobFor(job.input, job.output, job.format));
  RunJobs(request, plugin, settingsFolder.ansi(), jobs, reporter);
  return reporter->End();
}

// Execute, with an interruption told through `reporter`.
int Run(const Command& command, const Plan& plan, Reporter* reporter) {
  ReportInterruptionsTo(reporter);
  const int status = Execute(command, plan, reporter);
  ReportInterruptionsTo(nullptr);
  return status;
}

}  // namespace

int RunApply(const Command& command) {
  const Plan plan = PlanFor(command.filter);
  if (!plan.usageError.empty()) {
    PrintErr("qrlhost: " + plan.usageError + "\nsee 'qrlhost help apply'\n");
    return 2;
  }
  Reporter reporter(command.filter, !command.filter.outDir.empty(), plan.jobs.size(), plan.failures);
  return Run(command, plan, &reporter);
}

int RunDemo(const Command& command) {
  Plan plan;
  plan.jobs.push_back({"", command.filter.output, command.filter.format});
  Reporter reporter(command.filter, false, 1, {});
  return Run(command, plan, &reporter);
}
