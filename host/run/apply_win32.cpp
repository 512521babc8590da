#include "host/run/apply_win32.h"

#include <algorithm>
#include <memory>

#include "host/cli/progress.h"
#include "host/run/apply.h"
#include "host/run/input_list.h"
#include "host/run/input_list_win32.h"
#include "host/run/interrupt_win32.h"
#include "host/run/plan.h"
#include "host/run/platform_win32.h"
#include "host/run/report_file_win32.h"
#include "host/run/shard.h"
#include "host/run/survey_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// A usage error: the message, where help is, exit 2.
int UsageError(const std::string& message, const char* verb) {
  StderrConsole console;
  return TellUsageError(&console, message, verb);
}

// A failure before the run: exit 1.
int Fail(const std::string& message) {
  StderrConsole console;
  TellUser(&console, message);
  return 1;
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

// The console of a run on files dropped on qrlhost: one line for each
// output written, as redirected, so that the window shows where each one
// landed rather than one line redrawn in place.
class ListingConsole : public StderrConsole {
 public:
  bool IsTerminal() const override { return false; }
};

// The INPUTs of --files-from, after those of the command line. Returns 0,
// or the exit status of a list that cannot be read (1) or that names
// standard input while being it (2).
int ReadInputList(FilterRequest* request) {
  const std::string& list = request->filesFrom;
  std::string text, why;
  if (!ReadListText(list, &text, &why)) {
    return Fail("cannot read the list of inputs " + (list == kStandardStream ? "from standard input" : list) + ": " + why);
  }
  const std::string shown = list == kStandardStream ? "standard input" : list;
  std::vector<std::string> inputs;
  if (!ParseInputList(text, &inputs, &why)) {
    return Fail("cannot read the list of inputs " + shown + ": " + why);
  }
  if (list == kStandardStream && std::find(inputs.begin(), inputs.end(), kStandardStream) != inputs.end()) {
    return UsageError("the list on standard input names - (standard input) as an INPUT; a file named - is .\\-",
                      "apply");
  }
  if (!request->output.empty() && request->inputs.empty() && inputs.empty()) {
    return Fail("the list of inputs " + shown + " names none, and -o " + request->output + " wants one");
  }
  request->inputs.insert(request->inputs.end(), inputs.begin(), inputs.end());
  return 0;
}

// The progress line of a walk with -r, on a console or with --progress
// (never with -q), redrawn at most four times a second.
SurveyProgress WalkProgress(const FilterRequest& request, const std::string& input) {
  if (!request.recursive || request.quiet || !(request.progress || StderrIsConsole())) return nullptr;
  const ULONGLONG start = GetTickCount64();
  auto shown = std::make_shared<ULONGLONG>(start);
  return [input, start, shown](size_t folders, size_t files) {
    const ULONGLONG now = GetTickCount64();
    if (now - *shown < 250) return;
    *shown = now;
    ShowProgressLine(WalkProgressText(input, folders, files, static_cast<double>(now - start) / 1000));
  };
}

Plan PlanFor(const FilterRequest& request) {
  PlanRequest wanted;
  wanted.output = request.output;
  wanted.outDir = request.outDir;
  wanted.besideInputs = request.besideInputs;
  if (request.formatGiven) wanted.format = request.format;
  wanted.suffix = request.suffix;
  wanted.recursive = request.recursive;
  wanted.keepFolders = request.keepFolders;
  wanted.outputIsFolder = request.output != kStandardStream && NamesFolder(request.output);
  std::string why;
  const std::shared_ptr<Codec> codec = WindowsCodecs().ForThisThread(&why);  // which codecs the system has
  if (codec) wanted.reads = [codec](ImageFormat format) { return codec->Reads(format); };
  std::vector<InputListing> listings;
  for (const std::string& input : request.inputs) {
    listings.push_back(Survey(input, request.recursive, request.outDir, WalkProgress(request, input)));
  }
  ClearProgressLine();
  Plan plan = MakePlan(wanted, listings, FileSystemAnswersHere());
  if (plan.usageError.empty()) TakeShard(&plan, request.shardIndex, request.shardCount);
  return plan;
}

// The report's lines of the inputs that end before any work: refused, or
// left out as earlier outputs.
std::vector<RecordEntry> EntriesBeforeWork(const Plan& plan) {
  std::vector<RecordEntry> entries;
  const auto now = std::chrono::system_clock::now();
  const std::vector<StepResult> refusals = RefusalsOf(plan);  // the failures, then the inputs not read
  for (size_t i = 0; i < refusals.size(); ++i) {
    RecordEntry entry;
    if (i >= plan.failures.size()) entry.input = plan.unread[i - plan.failures.size()].input;
    entry.status = "failed";
    entry.reason = refusals[i].message;
    entry.ended = now;
    entries.push_back(entry);
  }
  for (const EarlierOutput& e : plan.earlierOutputs) {
    RecordEntry entry;
    entry.input = e.input;
    entry.status = "skipped";
    entry.reason = "an earlier output, made from " + e.madeFrom;
    entry.ended = now;
    entries.push_back(entry);
  }
  return entries;
}

// The plan run on this system, with an interruption told through
// `reporter`.
int Run(const Command& command, const Plan& plan, Reporter* reporter) {
  WindowsPreparation preparation(command);
  WindowsCodecs codecs;
  WindowsFiles files;
  ReportInterruptionsTo(reporter);
  const int status = ExecutePlan(command.filter, plan, &preparation, &codecs, &files, reporter);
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
  ReportFile record;
  std::string why;
  if (!command.filter.report.empty() && !record.Open(command.filter.report, &why)) {
    return Fail("cannot write the report " + command.filter.report + ": " + why);
  }
  StderrConsole console;
  ListingConsole listing;
  Console* const said = command.filter.besideInputs ? &listing : static_cast<Console*>(&console);
  const bool many = !command.filter.outDir.empty() || command.filter.besideInputs;
  Reporter reporter(said, command.filter, many, plan.jobs.size(), RefusalsOf(plan), earlier);
  if (!command.filter.report.empty()) {
    const std::string shown = command.filter.report == kStandardStream ? "standard output" : command.filter.report;
    reporter.RecordTo(&record, shown, EntriesBeforeWork(plan));
  }
  return Run(command, plan, &reporter);
}

int RunDemo(const Command& command) {
  if (const std::string refusal = StreamsRefusal(command.filter, ""); !refusal.empty()) return UsageError(refusal, "demo");
  Plan plan;
  plan.jobs.push_back({"", command.filter.output, command.filter.format});
  StderrConsole console;
  Reporter reporter(&console, command.filter, false, 1, {});
  return Run(command, plan, &reporter);
}
