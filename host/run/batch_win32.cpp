/*
 * Expands the inputs into jobs, then runs them on several worker threads around one plug-in. Each
 * worker decodes an image, hands it to PluginDesk, waits for it to come back filtered, then
 * encodes and writes it. The thread that called RunBatch loads the plug-in and serves the desk
 * until the last worker has left, and only then joins the threads. BatchReport and StageTimes are
 * shared by the workers and guard their counts with their own locks. Bad inputs are counted as
 * failures while the rest go on, but two outputs of the same name stop the batch before anything
 * is written.
 */
#include "host/run/batch_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "host/run/batch.h"
#include "host/run/files_win32.h"
#include "host/run/filter_run_win32.h"
#include "host/run/filter_steps_win32.h"
#include "host/plugin_link/plugin_folder_win32.h"
#include "host/plugin_link/plugin_loader_win32.h"
#include "host/cli/text_win32.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Names as the file system compares them: in capitals.
std::wstring Folded(std::wstring text) {
  // Done in place, with the system's own capitals for letters beyond ASCII as well.
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// The plug-in's in-tray. Its settings and row buffer are process-wide, so
// one thread, the one that loaded it, calls it, one whole image at a time;
// a worker puts its image here and waits until it comes back filtered. The
// tray holds at most one image per worker.
class PluginDesk {
 public:
  // The count must equal the number of threads that will call Leave. With one too many, Serve
  // would never return; with one too few, it could return while a worker still waits.
  explicit PluginDesk(size_t workers) : workers_(workers) {}

  // Worker side: false when the plug-in found no memory for its row.
  bool Filter(Image* image, const std::string& name) {
    // Lives on the worker's stack. The tray holds only a pointer to it, which stays good because
    // this call does not return before done is set.
    Handoff handoff{image, &name};
    std::unique_lock<std::mutex> lock(lock_);
    tray_.push_back(&handoff);
    arrived_.notify_one();
    // The condition is this worker's own flag, since a wake-up may be meant for another worker's
    // image.
    returned_.wait(lock, [&] { return handoff.done; });
    return handoff.ok;
  }

  // Worker side, once it has taken its last image.
  void Leave() {
    std::lock_guard<std::mutex> lock(lock_);
    --workers_;
    // Wakes Serve even though no image came, so that it can see the count reach zero.
    arrived_.notify_one();
  }

  // The plug-in's thread: filters what arrives until every worker has
  // left. `starting` hears the name of each image as it goes in.
  template <typename Starting>
  void Serve(const Plugin& plugin, const std::string& folder, Starting starting, double* seconds) {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      arrived_.wait(lock, [&] { return !tray_.empty() || workers_ == 0; });
      // The wait ends with an empty tray only when no worker is left, so nothing more can arrive.
      if (tray_.empty()) return;
      Handoff* handoff = tray_.front();
      tray_.pop_front();
      // The lock is let go while the plug-in works, so that other workers can put in their images
      // or leave meanwhile.
      lock.unlock();
      starting(*handoff->name);
      const Clock::time_point start = Clock::now();
      const bool ok = plugin.FilterImage(handoff->image, folder, Plugin::RowsDone());
      *seconds += SecondsSince(start);
      lock.lock();
      // Both flags are set under the lock the worker waits with. Once the worker sees done it may
      // return and the handoff is gone, so nothing here touches it afterwards.
      handoff->ok = ok;
      handoff->done = true;
      // The waiting workers share one condition variable; waking just one could wake a worker
      // whose image is not the one finished.
      returned_.notify_all();
    }
  }

 private:
  struct Handoff {
    Image* image;
    const std::string* name;
    bool done = false;
    bool ok = false;
  };
  std::mutex lock_;
  std::condition_variable arrived_, returned_;
  std::deque<Handoff*> tray_;
  size_t workers_;
};

// What the user sees of a batch: on a terminal (or with --progress) one line
// redrawn in place; otherwise one line per image written. The failures'
// own lines come from the steps, above the progress line.
class BatchReport {
 public:
  // failedAlready holds the inputs refused before any work. They count in the summary and the exit
  // status, but not in the total of the progress line.
  BatchReport(const FilterRequest& request, size_t total, size_t failedAlready)
      : total_(total),
        failed_(failedAlready),
        terminal_(!request.quiet && (request.progress || StderrIsConsole())),
        lines_(!request.quiet && !terminal_),
        start_(Clock::now()) {}

  // The file name alone: a whole path would wrap the line, and a wrapped
  // line is not redrawn in place.
  void Starting(const std::string& name) {
    std::lock_guard<std::mutex> lock(lock_);
    // With no separator, find_last_of gives npos, and adding 1 wraps it to 0, so the whole name is
    // kept.
    current_ = name.substr(name.find_last_of("\\/:") + 1);
    Redraw();
  }

  // Called by the workers as each image ends, in whatever order that happens. The number shown
  // counts failed and skipped images too: if the second of 10 fails, the next line written says 3
  // / 10.
  void Finished(Outcome outcome, const Job& job, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(lock_);
    ++done_;
    switch (outcome) {
      case Outcome::kWritten: ++written_; break;
      case Outcome::kFailed: ++failed_; break;
      case Outcome::kSkipped: ++skipped_; break;
    }
    if (lines_ && outcome == Outcome::kWritten) {
      PrintErr("qrlhost: " + std::to_string(done_) + " / " + std::to_string(total_) + " " +
               WrittenText(job, width, height) + "\n");
    }
    Redraw();
  }

  // Clears the progress line; the summary unless -q. Returns the exit status.
  int End(bool quiet) {
    std::lock_guard<std::mutex> lock(lock_);
    if (terminal_) ClearProgressLine();
    if (!quiet) PrintErr("qrlhost: " + BatchSummary(written_, failed_, skipped_) + "\n");
    return failed_ || skipped_ ? 1 : 0;
  }

  double Elapsed() const { return SecondsSince(start_); }

 private:
  // The caller must hold lock_; the mutex is not recursive, so taking it here again would be an
  // error. Once all images are done, the last name is dropped from the line.
  void Redraw() {
    if (terminal_) ShowProgressLine(BatchProgressText(done_, total_, done_ < total_ ? current_ : "", Elapsed()));
  }

  std::mutex lock_;
  const size_t total_;
  size_t done_ = 0, written_ = 0, failed_, skipped_ = 0;
  std::string current_;
  // The order matters: members are initialised as declared, and lines_ is worked out from
  // terminal_.
  const bool terminal_, lines_;
  const Clock::time_point start_;
};

// Seconds spent in each stage, summed over the workers (--times).
struct StageTimes {
  std::mutex lock;
  double decode = 0, wait = 0, encode = 0, write = 0;
  void Add(double* stage, Clock::time_point since) {
    // The clock is read before the lock is taken, so that waiting for the lock is not counted as
    // part of the stage.
    const double seconds = SecondsSince(since);
    std::lock_guard<std::mutex> guard(lock);
    *stage += seconds;
  }
};

// One input on a worker, from the checks to the written file.
Outcome Process(const Imaging& imaging, const FilterRequest& request, const Job& job, PluginDesk* desk,
                StageTimes* times, int32_t* width, int32_t* height) {
  // kWritten from the check means that nothing stands against going on; no file has been written
  // yet.
  const Outcome checked = CheckOutput(request, job);
  if (checked != Outcome::kWritten) return checked;
  std::vector<uint8_t> bytes;
  {
    DecodedImage decoded;
    Clock::time_point start = Clock::now();
    if (!Load(imaging, request, job, &decoded)) return Outcome::kFailed;
    times->Add(&times->decode, start);
    *width = decoded.image.width;
    *height = decoded.image.height;
    // What is timed as wait covers the queue at the desk and the filtering of this image itself,
    // so it is no measure of idle time alone.
    start = Clock::now();
    if (!desk->Filter(&decoded.image, job.inputName)) {
      Fail("the plug-in found no memory for a row of " + job.inputName);
      return Outcome::kFailed;
    }
    times->Add(&times->wait, start);
    start = Clock::now();
    // Points into decoded, so it may be used only inside this block.
    const Metadata* metadata = request.strip ? nullptr : &decoded.container.metadata;
    if (!Encode(imaging, request, job, decoded.image, decoded.resolution, metadata, &bytes)) {
      return Outcome::kFailed;
    }
    times->Add(&times->encode, start);
  }  // the pixels go before the bytes are written
  const Clock::time_point start = Clock::now();
  const Outcome written = Write(request, job, bytes);
  times->Add(&times->write, start);
  return written;
}

// hardware_concurrency may return 0 when it cannot tell, hence the floor of one worker. There are
// never more workers than inputs: 8 asked for 3 inputs gives 3.
size_t WorkerCount(int asked, size_t inputs) {
  size_t count = asked > 0 ? static_cast<size_t>(asked) : std::thread::hardware_concurrency();
  return std::max<size_t>(1, std::min(count, inputs));
}

void Work(const FilterRequest& request, const std::vector<Job>& jobs, std::atomic<size_t>* next, PluginDesk* desk,
          BatchReport* report, StageTimes* times) {
  Imaging imaging;
  std::string why;
  // A worker whose imaging did not start still takes jobs and reports each as failed, so that the
  // counts add up and it still leaves the desk.
  const bool started = imaging.Start(&why);
  // fetch_add gives each index to one worker only. Each worker stops at its first index past the
  // end.
  for (size_t i; (i = next->fetch_add(1)) < jobs.size();) {
    const Job& job = jobs[i];
    int32_t width = 0, height = 0;
    Outcome outcome = Outcome::kFailed;
    if (!started) {
      Fail("cannot read " + job.inputName + ": " + why);
    } else {
      // Caught for each image, so that one too large for the memory left fails alone. An exception
      // that left the thread's function would end the whole process.
      try {
        outcome = Process(imaging, request, job, desk, times, &width, &height);
      } catch (const std::bad_alloc&) {
        Fail("cannot filter " + job.inputName + ": not enough memory for it beside the other images in work (try a "
             "smaller -j)");
      }
    }
    report->Finished(outcome, job, width, height);
  }
  // Serve waits for this from each worker, so no path through the loop may return early.
  desk->Leave();
}

std::string Seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

bool ExpandInput(const std::string& input, std::vector<FoundInput>* found, std::string* why) {
  found->clear();
  const bool pattern = HasWildcard(input);
  const size_t split = input.find_last_of("\\/:");
  const size_t nameAt = split == std::string::npos ? 0 : split + 1;
  // A plain file is taken whatever its extension; only its existence is checked here.
  if (!pattern && !IsFolder(Widen(input))) {
    if (GetFileAttributesW(Widen(input).c_str()) == INVALID_FILE_ATTRIBUTES) {
      *why = "cannot read " + input + ": " + ErrorText(GetLastError());
      return false;
    }
    found->push_back({input, input.substr(nameAt)});
    return true;
  }
  // The folder as the user spelled it, so that messages show it so.
  const std::string folder = pattern ? input.substr(0, nameAt) : EndsInSeparator(input) ? input : input + "\\";
  // MatchesPattern folds ASCII letters alone, so both the pattern and each name are put in the
  // system's capitals first.
  const std::string wanted = pattern ? Narrow(Folded(Widen(input.substr(nameAt)))) : std::string();
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileExW((Widen(folder.empty() ? ".\\" : folder) + L"*").c_str(), FindExInfoBasic,
                                         &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (pattern) {
      *why = "no file matches " + input + (error == ERROR_FILE_NOT_FOUND ? "" : " (" + ErrorText(error) + ")");
    } else {
      *why = "cannot look into " + folder + ": " + ErrorText(error);
    }
    return false;
  }
  std::vector<std::pair<std::wstring, FoundInput>> named;
  do {
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
    const std::string name = Narrow(entry.cFileName);
    // A pattern takes whatever it matches, image or not; a folder gives only names with a known
    // image extension.
    if (pattern ? !MatchesPattern(Narrow(Folded(entry.cFileName)), wanted) : !IsImageFileName(name)) continue;
    named.push_back({Folded(entry.cFileName), FoundInput{folder + name, name}});
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  if (named.empty()) {
    *why = pattern ? "no file matches " + input
                   : input + " has no image files in it (by extension: .png .jpg .jpeg .bmp .gif .tif .tiff ...)";
    return false;
  }
  // The system promises no order of entries, so sorting by the folded name makes the order of the
  // jobs repeatable.
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, file] : named) found->push_back(std::move(file));
  return true;
}

int RunBatch(const Command& command) {
  const FilterRequest& request = command.filter;
  const std::string folder = EndsInSeparator(request.outDir) ? request.outDir : request.outDir + "\\";
  std::vector<std::string> problems;  // inputs that fail before any work, one line each
  std::vector<Job> jobs;
  // Runs in step with jobs, so that a position found by FirstDuplicate is also a position in jobs.
  std::vector<std::string> outputKeys;
  std::set<std::wstring> inputKeys;
  for (const std::string& input : request.inputs) {
    std::vector<FoundInput> found;
    std::string why;
    if (!ExpandInput(input, &found, &why)) {
      problems.push_back(why);
      continue;
    }
    for (const FoundInput& file : found) {
      // The same file through two inputs (a folder and a pattern) is done once.
      if (!inputKeys.insert(Folded(FullPathOf(Widen(file.name)))).second) continue;
      const std::optional<std::string> name =
          BatchOutputName(file.fileName, request.formatGiven ? std::optional<OutputFormat>(request.format) : std::nullopt);
      if (!name) {
        problems.push_back("cannot tell which format to write for " + file.name + ": its extension is none of " +
                           kFormatExtensions + "; choose one with --format " + kFormatNames);
        continue;
      }
      // The second dereference holds because, without --format, BatchOutputName gives a name only
      // when its extension has a format.
      jobs.push_back(JobFor(file.name, folder + *name, request.formatGiven ? request.format : *FormatFromFileName(*name)));
      outputKeys.push_back(Narrow(Folded(jobs.back().output)));
    }
  }
  // Settled before any folder is made or plug-in loaded. For example, a.jpg and a.bmp with
  // --format png both want a.png.
  if (const auto duplicate = FirstDuplicate(outputKeys)) {
    PrintErr("qrlhost: " + jobs[duplicate->first].inputName + " and " + jobs[duplicate->second].inputName +
             " would both be written as " + jobs[duplicate->first].outputName +
             "; nothing was written (give them apart, or another --format)\nsee 'qrlhost help apply'\n");
    return 2;
  }
  for (const std::string& problem : problems) Fail(problem);
  BatchReport report(request, jobs.size(), problems.size());
  if (jobs.empty()) return report.End(request.quiet);

  const std::wstring outDir = FullPathOf(Widen(request.outDir));
  if (!IsFolder(outDir)) {
    if (Exists(outDir)) return Fail("cannot write into " + request.outDir + ": it is not a folder");
    // Makes the last folder of the path only; if its parent does not exist, the call fails and the
    // batch ends here.
    if (!CreateDirectoryW(outDir.c_str(), nullptr)) {
      return Fail("cannot make the output folder " + request.outDir + ": " + ErrorText(GetLastError()));
    }
  }
  FilterSettings settings;
  if (!MergedSettings(command, &settings)) return 1;
  // Declared before the plug-in, so it is destroyed after it.
  PrivateSettingsFolder settingsFolder;
  std::string why;
  if (!settingsFolder.Create(settings, &why)) return Fail("cannot hand the settings to the plug-in: " + why);
  Plugin plugin;
  const std::wstring dll = PluginPathFor(command);
  // Loaded on this thread because this thread also calls Serve, and the plug-in must be called by
  // the one that loaded it.
  if (!plugin.Load(dll, &why)) return Fail("cannot load the plug-in " + Narrow(dll) + ": " + why);

  const size_t workers = WorkerCount(request.jobs, jobs.size());
  PluginDesk desk(workers);
  StageTimes times;
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  FilterRequest workerRequest = request;  // each image's encoder gets its share of the processors
  // Whole division with a floor of one: 8 processors and 3 workers give each encoder 2 threads.
  workerRequest.encode.threads = std::max<unsigned>(1, std::thread::hardware_concurrency() / static_cast<unsigned>(workers));
  for (size_t k = 0; k < workers; ++k) {
    // std::thread copies its arguments, so the request and the jobs go by cref. All that is lent
    // here outlives the threads, which are joined below.
    threads.emplace_back(Work, std::cref(workerRequest), std::cref(jobs), &next, &desk, &report, &times);
  }
  double filterSeconds = 0;
  // Has to come before the joins: the workers wait for this thread to filter their images, so
  // joining first would hang.
  desk.Serve(plugin, settingsFolder.ansi(), [&](const std::string& name) { report.Starting(name); }, &filterSeconds);
  for (std::thread& thread : threads) thread.join();
  if (request.times) {
    // The sums are read without the lock, as the workers that added to them have been joined.
    PrintErr("qrlhost: times over " + std::to_string(workers) + " workers: decode " + Seconds(times.decode) +
             ", plug-in " + Seconds(filterSeconds) + " (workers waited " + Seconds(times.wait) + " for it), encode " +
             Seconds(times.encode) + ", write " + Seconds(times.write) + "; " + Seconds(report.Elapsed()) +
             " from the first input to the last\n");
  }
  return report.End(request.quiet);
}
