#include "host/run/executor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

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

// For as long as it lives, the progress of one stage of an image on its
// line, when the reporter wants it for an image of that many pixels (asked
// at the codec's first word: when reading, the size the file claims is
// known by then): redrawn when the percentage the codec tells changes,
// erased at the end.
class StageLine {
 public:
  using Pixels = std::function<uint64_t()>;
  StageLine(Reporter* reporter, const std::string& name, Stage stage, Pixels pixels)
      : reporter_(reporter), progress_([this, name, stage, pixels](uint64_t done, uint64_t total) {
          if (wanted_ < 0) wanted_ = reporter_->WantsStageProgress(pixels()) ? 1 : 0;
          const int percent = total ? static_cast<int>(std::min(done, total) * 100 / total) : 100;
          if (!wanted_ || percent == shown_) return;
          shown_ = percent;
          reporter_->StageProgress(name, stage, percent);
        }) {}
  StageLine(const StageLine&) = delete;
  StageLine& operator=(const StageLine&) = delete;
  ~StageLine() {
    if (shown_ >= 0) reporter_->EndStage();
  }
  const StageProgress& progress() const { return progress_; }

 private:
  Reporter* reporter_;
  int wanted_ = -1;  // not yet asked
  int shown_ = -1;
  StageProgress progress_;
};

// The plug-in's stage of one image, with its progress line when wanted.
StepResult FilterOne(Shared* shared, const std::string& name, Image* image) {
  Reporter& reporter = shared->reporter;
  const bool show = reporter.WantsStageProgress(static_cast<uint64_t>(image->width) * image->height);
  const int32_t height = image->height;
  const Filter::RowsDone rows = [&](int32_t done) { reporter.GridRows(name, done, height); };
  std::string failure;
  const bool ok = shared->desk.Filter(image, name, show ? rows : Filter::RowsDone(), &failure);
  if (show) reporter.EndStage();
  if (!ok) return Failed(failure);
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
      const ContainerInfo& claimed = decoded.container;  // filled by the scan before the reader starts
      StageLine line(&shared->reporter, job.inputName, Stage::kReading,
                     [&claimed] { return static_cast<uint64_t>(claimed.width) * claimed.height; });
      if (!(report->result = Decode(codec, files, request, job, line.progress(), &decoded, &report->notes)).ok()) return;
    }
    seconds.decode = SecondsSince(start);
    report->width = decoded.image.width;
    report->height = decoded.image.height;
    start = Clock::now();
    if (!(report->result = FilterOne(shared, name, &decoded.image)).ok()) return;
    seconds.filter = SecondsSince(start);
    start = Clock::now();
    {
      const uint64_t pixels = decoded.image.Pixels();
      StageLine line(&shared->reporter, name, Stage::kWriting, [pixels] { return pixels; });
      if (!(report->result = Encode(codec, request, job, decoded, line.progress(), &bytes, &report->notes)).ok()) return;
    }
    seconds.encode = SecondsSince(start);
  }  // the pixels go before the bytes are written
  const Clock::time_point start = Clock::now();
  report->result = Write(files, request, job, bytes);
  seconds.write = SecondsSince(start);
  report->bytes = bytes.size();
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

// The workers, as many as the system starts: a thread it refuses is one
// worker fewer, whose leaving the desk is told of. *why says why the first
// was refused.
void StartWorkers(Shared* shared, size_t count, std::vector<std::thread>* threads, std::string* why) {
  const RunTools::StartThread& start = shared->tools.startThread;
  threads->reserve(count);
  for (size_t k = 0; k < count; ++k) {
    try {
      threads->push_back(start ? start([shared] { Work(shared); }) : std::thread(Work, shared));
    } catch (const std::system_error& error) {
      *why = error.what();
      for (; k < count; ++k) shared->desk.Leave();
      return;
    }
  }
}

// Every job failed in words, when not one worker could be started.
void FailEveryJob(Shared* shared, const std::string& why) {
  for (const Job& job : shared->jobs) {
    shared->reporter.Begin();
    JobReport report;
    report.result = Failed("cannot read " + job.inputName + ": no thread could be started to work on it (" + why + ")");
    shared->reporter.Finished(job, report);
  }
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
  std::string refused;
  StartWorkers(&shared, workers, &threads, &refused);
  if (threads.empty()) return FailEveryJob(&shared, refused);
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
