#include "host/run/apply_win32.h"

#include <algorithm>

#include "host/plugin_link/plugin_folder_win32.h"
#include "host/plugin_link/plugin_paths_win32.h"
#include "host/run/executor_win32.h"
#include "host/run/grid_settings_win32.h"
#include "host/run/grid_source.h"
#include "host/run/input_list.h"
#include "host/run/interrupt_win32.h"
#include "host/run/leftovers_win32.h"
#include "host/run/plan.h"
#include "host/run/survey_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// A usage error: the message, where help is, exit 2.
int UsageError(const std::string& message, const char* verb) {
  PrintErr("qrlhost: " + message + "\nsee 'qrlhost help " + verb + "'\n");
  return 2;
}

// Why the standard streams cannot carry what the command asks of them
// (image bytes on a console), or "".
std::string StreamsRefusal(const FilterRequest& request, const char* outputOption) {
  if (request.output == kStandardStream && StdoutIsConsole()) {
    return std::string(outputOption) +
           "- writes the image's bytes to standard output, which is the console: redirect it to a file or a pipe";
  }
  const bool readsInput = request.filesFrom == kStandardStream ||
                          std::find(request.inputs.begin(), request.inputs.end(), kStandardStream) != request.inputs.end();
  if (readsInput && StdinIsConsole()) {
    return std::string(request.filesFrom == kStandardStream ? "--files-from -" : "-") +
           " reads standard input, which is the console: redirect a file or a pipe into it";
  }
  return "";
}

// The INPUTs of --files-from, after those of the command line. Returns 0,
// or the exit status of a list that cannot be read (1) or that names
// standard input while being it (2).
int ReadInputList(FilterRequest* request) {
  const std::string& list = request->filesFrom;
  std::string text, why;
  DWORD error = 0;
  if (list == kStandardStream) {
    std::vector<uint8_t> bytes;
    if (!ReadStandardInput(&bytes, &error)) {
      PrintErr("qrlhost: cannot read the list of inputs from standard input: " + ErrorText(error) + "\n");
      return 1;
    }
    text.assign(bytes.begin(), bytes.end());
  } else {
    MappedFile file;
    if (!file.Open(Widen(list), &error)) {
      PrintErr("qrlhost: cannot read the list of inputs " + list + ": " + ErrorText(error) + "\n");
      return 1;
    }
    text.assign(reinterpret_cast<const char*>(file.data()), static_cast<size_t>(file.size()));
  }
  const std::string shown = list == kStandardStream ? "standard input" : list;
  std::vector<std::string> inputs;
  if (!ParseInputList(text, &inputs, &why)) {
    PrintErr("qrlhost: cannot read the list of inputs " + shown + ": " + why + "\n");
    return 1;
  }
  if (list == kStandardStream && std::find(inputs.begin(), inputs.end(), kStandardStream) != inputs.end()) {
    return UsageError("the list on standard input names - (standard input) as an INPUT; a file named - is .\\-",
                      "apply");
  }
  if (!request->output.empty() && request->inputs.empty() && inputs.empty()) {
    PrintErr("qrlhost: the list of inputs " + shown + " names none, and -o " + request->output + " wants one\n");
    return 1;
  }
  request->inputs.insert(request->inputs.end(), inputs.begin(), inputs.end());
  return 0;
}

Plan PlanFor(const FilterRequest& request) {
  PlanRequest wanted;
  wanted.output = request.output;
  wanted.outDir = request.outDir;
  if (request.formatGiven) wanted.format = request.format;
  wanted.suffix = request.suffix;
  wanted.recursive = request.recursive;
  wanted.outputIsFolder = request.output != kStandardStream && NamesFolder(request.output);
  std::vector<InputListing> listings;
  for (const std::string& input : request.inputs) listings.push_back(Survey(input, request.recursive, request.outDir));
  return MakePlan(wanted, listings, FileSystemAnswersHere());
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
  for (const PlannedJob& job : plan.jobs) {
    if (job.output != kStandardStream) outputs.push_back(job.output);
  }
  RemoveLeftovers(outputs);
  GridChoice grid;
  const StepResult chosen = ChooseGrid(command, &grid);
  if (!chosen.ok()) return reporter->Fail(chosen.message);
  for (const std::string& warning : grid.warnings) reporter->Warn(warning);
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

int RunApply(const Command& given) {
  if (const std::string refusal = StreamsRefusal(given.filter, "-o "); !refusal.empty()) return UsageError(refusal, "apply");
  Command command = given;
  if (!command.filter.filesFrom.empty()) {
    if (const int status = ReadInputList(&command.filter)) return status;
  }
  const Plan plan = PlanFor(command.filter);
  if (!plan.usageError.empty()) return UsageError(plan.usageError, "apply");
  std::vector<std::string> earlier;
  for (const EarlierOutput& e : plan.earlierOutputs) {
    earlier.push_back(e.input + " is left out: an earlier output, made from " + e.madeFrom);
  }
  Reporter reporter(command.filter, !command.filter.outDir.empty(), plan.jobs.size(), plan.failures, earlier);
  return Run(command, plan, &reporter);
}

int RunDemo(const Command& command) {
  if (const std::string refusal = StreamsRefusal(command.filter, ""); !refusal.empty()) return UsageError(refusal, "demo");
  Plan plan;
  plan.jobs.push_back({"", command.filter.output, command.filter.format});
  Reporter reporter(command.filter, false, 1, {});
  return Run(command, plan, &reporter);
}
