#include "host/run/executor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "host/images/stage_progress.h"
#include "host/run/plugin_desk.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the workers share.
struct Shared {
  Shared(const FilterRequest& r, const RunTools& t, const std::vector<Job>& j, PluginDesk& d, Reporter& p)
      : request(r), tools(t), jobs(j), desk(d), reporter(p) {}
  const FilterRequest& request;
  const RunTools& tools;
  const std::vector<Job>& jobs;
  PluginDesk& desk;
  Reporter& reporter;
  std::atomic<size_t> next{0};
  std::mutex lock;
  StageSeconds sums;  // over all images, for --times

  void Add(const StageSeconds& s) {
    std::lock_guard<std::mutex> guard(lock);
    sums.decode += s.decode;
    sums.filter += s.filter;
    sums.encode += s.encode;
    sums.write += s.write;
  }
};

// For as long as it lives, the progress of one stage of a long single
// image on its line, redrawn when the percentage changes and erased at the
// end.
class StageLine {
 public:
  StageLine(Reporter* reporter, const std::string& name, Stage stage)
      : reporter_(reporter), listener_([this, name, stage](uint64_t done, uint64_t total) {
          if (!reporter_->WantsStageProgress(total)) return;
          const int percent = total ? static_cast<int>(done * 100 / total) : 100;
          if (percent == shown_) return;
          shown_ = percent;
          reporter_->StageProgress(name, stage, percent);
        }) {}
  StageLine(const StageLine&) = delete;
  StageLine& operator=(const StageLine&) = delete;
  ~StageLine() {
    if (shown_ >= 0) reporter_->EndStage();
  }

 private:
  Reporter* reporter_;
  int shown_ = -1;
  StageListener listener_;
};

// The plug-in's stage of one image, with its progress line when wanted.
StepResult FilterOne(Shared* shared, const std::string& name, Image* image) {
  Reporter& reporter = shared->reporter;
  const bool show = reporter.WantsStageProgress(static_cast<uint64_t>(image->width) * image->height);
  const int32_t height = image->height;
  const Filter::RowsDone rows = [&](int32_t done) { reporter.GridRows(name, done, height); };
  std::string why;
  const bool ok = shared->desk.Filter(image, name, show ? rows : Filter::RowsDone(), &why);
  if (show) reporter.EndStage();
  if (!ok) return Failed(why.empty() ? "the plug-in found no memory for a row of " + name : "cannot filter " + name + ": " + why);
  return {};
}

// One image on a worker, from the checks to the written file.
void Process(Codec* codec, Shared* shared, const Job& job, JobReport* report) {
  const FilterRequest& request = shared->request;
  FileSystem* files = shared->tools.files;
  StageSeconds& seconds = report->seconds;
  const std::string& name = job.inputName.empty() ? job.outputName : job.inputName;  // the demo's is its output
  if (!(report->result = CheckOutput(*files, request, job)).ok()) return;
  std::vector<uint8_t> bytes;
  {
    DecodedImage decoded;
    Clock::time_point start = Clock::now();
    if (job.input.empty() && !job.standardInput) {
      decoded = DemoPicture();
    } else {
      StageLine line(&shared->reporter, job.inputName, Stage::kReading);
      if (!(report->result = Decode(codec, files, request, job, &decoded, &report->notes)).ok()) return;
    }
    seconds.decode = SecondsSince(start);
    report->width = decoded.image.width;
    report->height = decoded.image.height;
    start = Clock::now();
    if (!(report->result = FilterOne(shared, name, &decoded.image)).ok()) return;
    seconds.filter = SecondsSince(start);
    start = Clock::now();
    {
      StageLine line(&shared->reporter, name, Stage::kWriting);
      if (!(report->result = Encode(codec, request, job, decoded, &bytes, &report->notes)).ok()) return;
    }
    seconds.encode = SecondsSince(start);
  }  // the pixels go before the bytes are written
  const Clock::time_point start = Clock::now();
  report->result = Write(files, request, job, bytes);
  seconds.write = SecondsSince(start);
}

void Work(Shared* shared) {
  std::string why;
  const std::unique_ptr<Codec> codec = shared->tools.codecs->ForThisThread(&why);
  for (size_t i; (i = shared->next.fetch_add(1)) < shared->jobs.size();) {
    const Job& job = shared->jobs[i];
    shared->reporter.Begin();
    JobReport report;
    if (!codec) {
      report.result = Failed("cannot read " + job.inputName + ": " + why);
    } else {
      try {
        Process(codec.get(), shared, job, &report);
      } catch (const std::bad_alloc&) {
        report.result = Failed("cannot filter " + job.inputName +
                               ": not enough memory for it beside the other images in work (try a smaller -j)");
      }
    }
    shared->Add(report.seconds);
    shared->reporter.Finished(job, report);
  }
  shared->desk.Leave();
}

size_t WorkerCount(int asked, size_t jobs) {
  const size_t count = asked > 0 ? static_cast<size_t>(asked) : std::thread::hardware_concurrency();
  return std::max<size_t>(1, std::min(count, jobs));
}

}  // namespace

void RunJobs(const FilterRequest& request, const RunTools& tools, const std::vector<Job>& jobs, Reporter* reporter) {
  const size_t workers = WorkerCount(request.jobs, jobs.size());
  PluginDesk desk(workers);
  FilterRequest workerRequest = request;  // each image's encoder gets its share of the processors
  workerRequest.encode.threads = std::max<unsigned>(1, std::thread::hardware_concurrency() / static_cast<unsigned>(workers));
  Shared shared(workerRequest, tools, jobs, desk, *reporter);
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (size_t k = 0; k < workers; ++k) threads.emplace_back(Work, &shared);
  double pluginSeconds = 0;
  desk.Serve(tools.filter, [&](const std::string& name) { reporter->Filtering(name); }, &pluginSeconds);
  for (std::thread& thread : threads) thread.join();
  if (request.times) {
    const StageSeconds& s = shared.sums;
    reporter->Say("times over " + std::to_string(workers) + " workers: decode " + SecondsText(s.decode) + ", plug-in " +
                  SecondsText(pluginSeconds) + " (workers waited " + SecondsText(s.filter) + " for it), encode " +
                  SecondsText(s.encode) + ", write " + SecondsText(s.write) + "; " + SecondsText(SecondsSince(start)) +
                  " from the first input to the last");
  }
}
