// The run as a whole, from the plan to the exit status, with a codec, a
// plug-in, a file system and a console that the test makes: what is readied
// first, the order of -j, what is skipped and replaced, one image failing
// among many, memory running out, and an interruption at each stage.
#include "host/run/apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "host/run/executor.h"

namespace {

// kNowhere equals none of the stages that ask Strikes, so a Breakage left at its default breaks
// nothing, whatever its fault and number say.
enum class At { kNowhere, kDecode, kFilter, kEncode, kWrite };
// How a stage breaks: by returning false with a reason, by throwing std::bad_alloc out of the
// call, or by staging a Ctrl+C and then carrying on as if nothing had happened.
enum class Fault { kFails, kNoMemory, kInterrupt };

// Used only for the trace of a failing case. The switch has no default, so a compiler that warns
// of unhandled enumerators points here when a stage is added.
const char* AtName(At at) {
  switch (at) {
    case At::kNowhere: return "nowhere";
    case At::kDecode: return "decode";
    case At::kFilter: return "filter";
    case At::kEncode: return "encode";
    case At::kWrite: return "write";
  }
  return "?";
}

// A file system in memory. A write goes first under a partial name and is
// moved onto its own when whole; after an interruption the partial files
// are gone and none is made any more, as on Windows.
class MemoryFiles : public FileSystem {
 public:
  // Called while the partial file is there, with what it holds; true makes
  // the write fail.
  std::function<bool(const std::vector<uint8_t>& bytes)> whileWriting;

  // Relative names fall under /work/, so "out/a0.png" becomes "/work/out/a0.png", the prefix
  // Outputs looks for. An empty name is allowed: name[0] is then the terminating zero and the
  // result is "/work/".
  std::string FullPath(const std::string& name) const override { return name[0] == '/' ? name : "/work/" + name; }
  bool Exists(const std::string& path) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return files_.count(path) != 0;
  }
  // Paths are compared as text, so both must be in the same full form. A path with no file is not
  // the same file even as itself. Exists takes the lock, which is not recursive, so this must not
  // be called with it held.
  bool SameFile(const std::string& a, const std::string& b) const override { return a == b && Exists(a); }

  // Works in three steps: put the partial in place under the lock, let the test's hook act without
  // it, then take the lock again and move the bytes onto their name. Whatever was true in the
  // first step may have changed by the third and is asked again there.
  WriteOutcome WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                           std::string* why) override {
    const std::string partial = path + ".partial";
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Asked before closed_, so an output that is already there is reported as existing even
      // after an interruption.
      if (!overwrite && files_.count(path)) return WriteOutcome::kExists;
      // Shares one lock with the insertion below. An interruption therefore either finds the
      // partial and removes it, or has closed the file system before it could be made; no partial
      // can slip in after the sweep.
      if (closed_) {
        *why = "the operation was aborted";
        return WriteOutcome::kFailed;
      }
      files_[partial] = bytes;
    }
    // Runs without the lock because the hook may itself call RemovePartials, which takes it;
    // holding it here would deadlock the interruption at the write stage.
    const bool refused = whileWriting && whileWriting(bytes);
    std::unique_lock<std::mutex> guard(lock_);
    if (closed_ || !files_.count(partial)) {  // removed by the interruption
      *why = "the operation was aborted";
      return WriteOutcome::kFailed;
    }
    // The partial goes before the refusal is looked at, so a failed write and a late kExists leave
    // nothing behind either.
    files_.erase(partial);
    if (refused) {
      *why = "there is no room on the disk";
      return WriteOutcome::kFailed;
    }
    if (!overwrite && files_.count(path)) return WriteOutcome::kExists;  // one that appeared meanwhile is kept
    files_[path] = bytes;
    // The count is copied while the lock is held. Once it is released another worker may raise
    // placed_, and the hook would be told of the wrong output.
    const size_t placed = ++placed_;
    // Released before the hook because one test holds the worker in afterMove until RemovePartials
    // has run, and that needs this lock.
    guard.unlock();
    if (afterMove) afterMove(placed);
    return WriteOutcome::kWritten;
  }
  // Called with the outputs placed so far, the one just moved among them.
  std::function<void(size_t placed)> afterMove;

  // Cannot fail; the reason is never set. The test fills standardInput beforehand.
  bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string*) override {
    *bytes = standardInput;
    return true;
  }
  bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string*) override {
    // Appends, so a second write would show up as extra bytes in the size a test checks.
    standardOutput.insert(standardOutput.end(), bytes.begin(), bytes.end());
    return true;
  }
  std::vector<uint8_t> standardInput, standardOutput;

  bool MakeFolderTree(const std::string& folder, std::string* why) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Folders are not kept in files_, so a key equal to the folder's full path means that a file
    // has taken its place.
    if (files_.count(FullPath(folder))) {
      *why = "it is not a folder";
      return false;
    }
    // Kept as the caller spelled it, not as a full path; the tests compare it with the plan's own
    // "out/sub".
    folders.push_back(folder);
    return true;
  }
  std::vector<std::string> folders;  // made
  bool TakesNewFiles(const std::string& folder, std::string* why) override {
    // Compared with the folder's name as given, so readOnly must be spelled as in the plan. While
    // it is empty, no named folder is refused.
    if (folder != readOnly) return true;
    *why = "it is on a read-only disk";
    return false;
  }
  std::string readOnly;  // the folder that takes no new files

  // Removes nothing, only notes the outputs asked about, so that a test can tell whether and when
  // in the run the sweep was reached.
  void RemoveLeftovers(const std::vector<std::string>& outputs) override {
    leftoversBeside.insert(leftoversBeside.end(), outputs.begin(), outputs.end());
  }
  std::vector<std::string> leftoversBeside;  // outputs beside which leftovers were looked for

  // What Ctrl+C does first; returns the outputs then in place.
  size_t RemovePartials() {
    std::lock_guard<std::mutex> guard(lock_);
    // Closing, sweeping and reading placed_ happen under one lock. After it no output can be moved
    // into place, so the number returned is final and equals what this run has put on disk.
    closed_ = true;
    for (auto it = files_.begin(); it != files_.end();) {
      // ".partial" has 8 characters. The size test comes first because size() - 8 is unsigned and
      // would wrap round on a shorter name, making compare throw. erase returns the iterator after
      // the removed entry, so the loop must not advance a second time.
      it = it->first.size() > 8 && it->first.compare(it->first.size() - 8, 8, ".partial") == 0 ? files_.erase(it)
                                                                                                 : std::next(it);
    }
    return placed_;
  }

  // Makes the key with FullPath, so tests can use the short names of the jobs, and replaces
  // whatever the path held. It neither takes the lock nor counts towards placed_, so a file put
  // here is never taken for an output of the run.
  void Put(const std::string& path, std::vector<uint8_t> bytes) { files_[FullPath(path)] = std::move(bytes); }
  // Unlike Put, looks the path up as it stands, so it has to be a full path. The bytes are copied
  // under the lock, and the caller can use them while other threads write.
  bool Read(const std::string& path, std::vector<uint8_t>* bytes) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = files_.find(path);
    if (found == files_.end()) return false;
    *bytes = found->second;
    return true;
  }
  // Once the run is over.
  const std::map<std::string, std::vector<uint8_t>>& all() const { return files_; }

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::vector<uint8_t>> files_;
  // Set by the interruption and never cleared: from then on each write that is not met by an
  // existing output fails.
  bool closed_ = false;
  size_t placed_ = 0;  // outputs moved onto their names
};

// An input file is three bytes: its picture's width, height and first
// byte, the input's number, by which every stage knows it. A width of 0
// stands for a picture of 4096 × 4096 pixels, large enough for a progress
// line unasked, whose reading and writing say how far they have got.
std::vector<uint8_t> InputFile(uint8_t number) { return {5, 3, number}; }

// What the test breaks, and where.
struct Breakage {
  Breakage() = default;
  // Leaves interrupt unset, so a case can be written as {at, fault, number}; TestRun::Go fills it
  // in once there is a reporter to interrupt.
  Breakage(At a, Fault f, uint8_t n) : at(a), fault(f), number(n) {}
  At at = At::kNowhere;
  Fault fault = Fault::kFails;
  uint8_t number = 0;  // of the input it happens to
  // Must be set before a kInterrupt fault strikes, since calling an empty std::function throws
  // std::bad_function_call.
  std::function<void()> interrupt;

  // At stage `at` of input `number`: a failure (false), bad_alloc, or the
  // interruption, after which the stage goes on as the process would not.
  bool Strikes(At stage, uint8_t input) const {
    // With {kEncode, kFails, 3} only the encoder's call for input 3 gets past this line; the other
    // stages of input 3 and the encoding of other inputs go on unharmed.
    if (stage != at || input != number) return false;
    if (fault == Fault::kNoMemory) throw std::bad_alloc();
    // Returns false, "not broken", after the interruption. The stage then finishes its work, which
    // lets the tests see that nothing it does afterwards reaches the disk or the console.
    if (fault == Fault::kInterrupt) {
      interrupt();
      return false;
    }
    return true;
  }
};

// Decodes the files above into a picture whose bytes count up from the
// first; encodes the picture as its size and bytes. Each codec checks that
// only the thread it was made for uses it.
class MemoryCodec : public Codec {
 public:
  MemoryCodec(MemoryFiles* files, const Breakage* breakage) : files_(files), breakage_(breakage) {}

  bool Decode(const std::string& path, const DecodeLimits&, const StageProgress& progress, DecodedImage* decoded,
              std::string* why) override {
    EXPECT_EQ(thread_, std::this_thread::get_id());
    std::vector<uint8_t> bytes;
    // The path goes to the file system unchanged, so a job has to carry its input's full path as
    // well as the name shown in messages.
    if (!files_->Read(path, &bytes)) {
      *why = "there is no such file";
      return false;
    }
    // Files and standard input share DecodeBytes, so the breakage strikes in one place for both,
    // and once for each decode.
    return DecodeBytes(bytes.data(), bytes.size(), {}, progress, decoded, why);
  }

  bool DecodeBytes(const uint8_t* bytes, size_t size, const DecodeLimits&, const StageProgress& progress, DecodedImage* decoded,
                   std::string* why) override {
    EXPECT_EQ(thread_, std::this_thread::get_id());
    if (size != 3) {
      *why = "it is no picture";
      return false;
    }
    // Struck before anything is written to `decoded`, so a failed decode leaves it as it came.
    if (breakage_->Strikes(At::kDecode, bytes[2])) {
      *why = "it is cut short";
      return false;
    }
    const bool large = bytes[0] == 0;
    decoded->container.width = large ? 4096 : bytes[0];  // as a scan reads the header, before the pixels
    decoded->container.height = large ? 4096 : bytes[1];
    // 1 of 4 must appear as 25 % on the progress line. Only a large picture reports, which is how
    // a small one can be shown to stay silent.
    if (large) progress(1, 4);  // in the reader's own count
    ResizeImage(&decoded->image, static_cast<int32_t>(decoded->container.width),
                static_cast<int32_t>(decoded->container.height));
    // Counts up modulo 256: input 7 gives 7, 8, 9 and so on over the 45 bytes of a 5 by 3 picture.
    // The first byte is the input's number, which carries it through to the filter and the
    // encoder.
    for (size_t i = 0; i < decoded->image.bgr.size(); ++i) decoded->image.bgr[i] = static_cast<uint8_t>(bytes[2] + i);
    return true;
  }

  bool Encode(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings*, std::string* why) override {
    EXPECT_EQ(thread_, std::this_thread::get_id());
    const Image& image = request.image;
    // The encoder sees no file name, only pixels. It knows the input by the first byte, which
    // works because InvertingFilter leaves that byte alone.
    if (breakage_->Strikes(At::kEncode, image.bgr[0])) {
      *why = "the encoder gave up";
      return false;
    }
    if (image.width == 4096) request.progress(40, 100);  // in percent, as libwebp tells it
    *bytes = {static_cast<uint8_t>(image.width), static_cast<uint8_t>(image.height)};
    // Size and pixels make 2 + 45 = 47 bytes for the usual picture, and the input's number lands
    // at index 2, where the write stage's hook reads it.
    bytes->insert(bytes->end(), image.bgr.begin(), image.bgr.end());
    return true;
  }

  bool Reads(ImageFormat) const override { return true; }

 private:
  MemoryFiles* files_;
  const Breakage* breakage_;
  // Taken when the codec is constructed, so the worker that will use it must also be the one that
  // has it made.
  const std::thread::id thread_ = std::this_thread::get_id();
};

// Hands each worker a codec of its own. The codecs share the file system and the breakage through
// plain pointers, so both must outlive the run.
class MemoryCodecs : public Codecs {
 public:
  MemoryCodecs(MemoryFiles* files, const Breakage* breakage) : files_(files), breakage_(breakage) {}
  // Makes a new codec on each call, on the calling thread, whose id the codec then records. It
  // cannot fail, so the message is left alone.
  std::unique_ptr<Codec> ForThisThread(std::string*) override {
    return std::make_unique<MemoryCodec>(files_, breakage_);
  }

 private:
  MemoryFiles* files_;
  const Breakage* breakage_;
};

// Inverts every byte but the first (the input's number), row by row, and
// checks that it is called on one thread, one image at a time, as the
// plug-in must be.
class InvertingFilter : public Filter {
 public:
  explicit InvertingFilter(const Breakage* breakage) : breakage_(breakage) {}

  bool Apply(Image* image, const RowsDone& rowsDone) override {
    EXPECT_EQ(thread_, std::this_thread::get_id()) << "the plug-in called off the thread that loaded it";
    // Comes before busy_ is raised. Were the bad_alloc thrown after it, the count would stay at 1
    // and the next image would be reported as overlapping.
    bool ok = !breakage_->Strikes(At::kFilter, image->bgr[0]);  // may throw, as the stage around the plug-in may
    // fetch_add returns the value before the addition, so anything but 0 means that another call
    // is still inside.
    EXPECT_EQ(busy_.fetch_add(1), 0) << "the plug-in called for two images at once";
    // A struck image skips the rows through `ok` rather than returning early, so busy_ is still
    // lowered at the end.
    for (int32_t y = 0; ok && y < image->height; ++y) {
      uint8_t* row = image->Row(y);
      // A row is 3 bytes a pixel, 15 for a width of 5. Row 0 starts at byte 1 to spare the input's
      // number; the other rows are inverted whole.
      for (int32_t x = y == 0 ? 1 : 0; x < 3 * image->width; ++x) row[x] = static_cast<uint8_t>(~row[x]);
      // The callback may be empty. It gets the number of rows finished, not the index of the row,
      // so a picture of 3 rows reports 1, 2, 3.
      if (rowsDone) rowsDone(y + 1);
    }
    --busy_;
    return ok;
  }

 private:
  const Breakage* breakage_;
  // The thread that constructs the filter stands for the one that loaded the plug-in. With several
  // workers the run must still bring each image back to that thread to be filtered.
  const std::thread::id thread_ = std::this_thread::get_id();
  std::atomic<int> busy_{0};
};

// Keeps whole lines in `lines` and the full sequence, progress included, in `all`, so tests can
// check the text alone or how it is interleaved. Workers and an interrupting thread may all speak,
// hence the lock; tests read the vectors directly once the run is over.
class RecordingConsole : public Console {
 public:
  explicit RecordingConsole(bool terminal) : terminal_(terminal) {}
  void Line(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    lines.push_back(text);
    all.push_back(text);
  }
  void ShowProgress(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    all.push_back("progress: " + text);
  }
  void ClearProgress() override {
    std::lock_guard<std::mutex> guard(lock_);
    all.push_back("progress cleared");
  }
  bool IsTerminal() const override { return terminal_; }

  std::vector<std::string> lines;  // the whole lines
  std::vector<std::string> all;    // and the progress line's changes among them

 private:
  std::mutex lock_;
  const bool terminal_;
};

std::string Name(const char* folder, int number) { return std::string(folder) + "/a" + std::to_string(number) + ".png"; }

// One run: `count` inputs in/aN.png into out/ (or the first alone into
// out/a0.png when `many` is false), with the breakage given.
struct TestRun {
  // The parameters hide the members of the same names, hence this->. Input i carries i as its
  // third byte, so Breakage::number picks out in/aN.png, and numbers stay distinct for up to 256
  // inputs.
  TestRun(int count, bool many, Breakage given, bool terminal = false) : breakage(std::move(given)), console(terminal) {
    for (int i = 0; i < count; ++i) files.Put(Name("in", i), InputFile(static_cast<uint8_t>(i)));
    request.outDir = many ? "out" : "";
    request.output = many ? "" : Name("out", 0);
    this->count = count;
    this->many = many;
  }

  // Builds the run around the files and console of this object and returns the exit status. The
  // interrupt hook refers to the reporter and a variable on this stack, so it is of use only while
  // Go is running.
  int Go(int workers) {
    request.jobs = workers;
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i) jobs.push_back(JobFor(files, Name("in", i), Name("out", i), OutputFormat::kPng));
    Reporter reporter(&console, request, many, jobs.size(), {});
    int interruptedWith = 0;
    // The files are closed first and their final count is handed to the reporter, so its summary
    // cannot be overtaken by an output that lands later.
    breakage.interrupt = [&] { interruptedWith = reporter.Interrupted(files.RemovePartials()); };
    // The bytes are the encoded picture, where index 2 holds the input's number after width and
    // height.
    files.whileWriting = [&](const std::vector<uint8_t>& bytes) { return breakage.Strikes(At::kWrite, bytes[2]); };
    MemoryCodecs codecs(&files, &breakage);
    // Made here, on the thread that calls RunJobs, which is therefore the thread the filter
    // expects to be called on.
    InvertingFilter filter(&breakage);
    RunJobs(request, {&codecs, &filter, &files, startThread}, jobs, &reporter);
    const int ended = reporter.End();
    // 0 means that no interruption took place. Otherwise End must repeat the status that
    // Interrupted gave, whatever the workers ended with in between.
    if (interruptedWith) EXPECT_EQ(ended, interruptedWith) << "the status after an interruption";
    return ended;
  }

  int count;
  bool many;
  Breakage breakage;
  FilterRequest request;
  MemoryFiles files;
  RecordingConsole console;
  RunTools::StartThread startThread;  // unset: std::thread
};

// The output pictures, each as its bytes.
std::map<std::string, std::vector<uint8_t>> Outputs(const MemoryFiles& files) {
  std::map<std::string, std::vector<uint8_t>> outputs;
  for (const auto& [path, bytes] : files.all()) {
    // Leaves out "a0.png.partial", whose last four characters are not ".png". Files that a test
    // put in out/ beforehand do count, so sizes compared with this map include old outputs.
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    // "/work/out/" is 10 characters long; the inputs under /work/in/ fall away here.
    if (path.compare(0, 10, "/work/out/") == 0 && png) outputs[path] = bytes;
  }
  return outputs;
}

// The lines without the count that -j orders differently ("3 / 10 "), in
// sorted order, and the last line.
std::vector<std::string> Unordered(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    const size_t slash = line.find(" / ");
    const size_t wrote = line.find(" wrote ");
    // "qrlhost: " is 9 characters. In "qrlhost: 3 / 12 wrote out/a2.png" the text " wrote " starts
    // at 15, so erase(9, 7) takes out "3 / 12 " and leaves "qrlhost: wrote out/a2.png".
    if (slash != std::string::npos && wrote != std::string::npos && wrote > slash) line.erase(9, wrote + 1 - 9);
  }
  // The last line is the summary and keeps its place, so a summary that came too early would still
  // be noticed. The check for empty is needed because end() - 1 does not exist for an empty
  // vector.
  if (!lines.empty()) std::sort(lines.begin(), lines.end() - 1);
  return lines;
}

TEST(Run, OneAndSevenWorkersWriteTheSameFilesAndSayTheSame) {
  const struct {
    const char* name;
    At at;
    Fault fault;
  } cases[] = {
      {"all written", At::kNowhere, Fault::kFails},
      {"decode fails", At::kDecode, Fault::kFails},
      {"filter fails", At::kFilter, Fault::kFails},
      {"encode fails", At::kEncode, Fault::kFails},
      {"write fails", At::kWrite, Fault::kFails},
      {"no memory in decode", At::kDecode, Fault::kNoMemory},
      {"no memory in encode", At::kEncode, Fault::kNoMemory},
      {"no memory in the plug-in's stage", At::kFilter, Fault::kNoMemory},
  };
  for (const auto& c : cases) {
    // Each run has its own files and console, and both break input 5 of 12, so with seven workers
    // the fault falls while other images are in work.
    TestRun one(12, true, {c.at, c.fault, 5}), seven(12, true, {c.at, c.fault, 5});
    const int oneStatus = one.Go(1), sevenStatus = seven.Go(7);
    EXPECT_EQ(oneStatus, sevenStatus) << c.name;
    EXPECT_EQ(Outputs(one.files), Outputs(seven.files)) << c.name;
    EXPECT_EQ(Unordered(one.console.lines), Unordered(seven.console.lines)) << c.name;
  }
}

TEST(Run, OneImageFailingLeavesTheOthersWritten) {
  const struct {
    At at;
    Fault fault;
    const char* message;
  } cases[] = {
      {At::kDecode, Fault::kFails, "qrlhost: cannot read in/a3.png: it is cut short"},
      {At::kFilter, Fault::kFails, "qrlhost: the plug-in found no memory for a row of in/a3.png"},
      {At::kEncode, Fault::kFails, "qrlhost: cannot write out/a3.png: the encoder gave up"},
      {At::kWrite, Fault::kFails, "qrlhost: cannot write out/a3.png: there is no room on the disk"},
      {At::kDecode, Fault::kNoMemory,
       "qrlhost: cannot filter in/a3.png: not enough memory for it beside the other images in work (try a smaller -j)"},
      {At::kEncode, Fault::kNoMemory,
       "qrlhost: cannot filter in/a3.png: not enough memory for it beside the other images in work (try a smaller -j)"},
      {At::kFilter, Fault::kNoMemory,
       "qrlhost: cannot filter in/a3.png: not enough memory for it beside the other images in work (try a smaller -j)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AtName(c.at));
    // Input 3 is the one broken, with images before and after it, which shows both that earlier
    // outputs stay and that the run goes on.
    TestRun run(6, true, {c.at, c.fault, 3});
    EXPECT_EQ(run.Go(1), 1);
    // The failed image uses up its place in the count: a2 is "3 / 6" and the next one written, a4,
    // is "5 / 6". With one worker the lines come in the order of the jobs.
    const std::vector<std::string> expected = {
        "qrlhost: 1 / 6 wrote out/a0.png (5 \xC3\x97 3, png)", "qrlhost: 2 / 6 wrote out/a1.png (5 \xC3\x97 3, png)",
        "qrlhost: 3 / 6 wrote out/a2.png (5 \xC3\x97 3, png)", c.message,
        "qrlhost: 5 / 6 wrote out/a4.png (5 \xC3\x97 3, png)", "qrlhost: 6 / 6 wrote out/a5.png (5 \xC3\x97 3, png)",
        "qrlhost: 5 written, 1 failed"};
    EXPECT_EQ(run.console.lines, expected);
    const auto outputs = Outputs(run.files);
    EXPECT_EQ(outputs.size(), 5u);
    EXPECT_EQ(outputs.count("/work/out/a3.png"), 0u);
    // Counts all files, not only those in out/, so a partial left by the failing write would make
    // it 12 instead of 11.
    EXPECT_EQ(run.files.all().size(), 6u + 5u) << "the inputs and five outputs, no partial file";
  }
}

// The system refusing threads: the workers it starts share the images; when
// it starts none, each image fails in words and the run ends.
TEST(Run, AWorkerThreadTheSystemRefusesIsOneWorkerFewer) {
  for (const int started : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(started) + " of 4 workers started");
    TestRun run(6, true, {});
    int asked = 0;
    run.startThread = [&](std::function<void()> body) {
      // The same exception std::thread throws when the system has no thread to give. The first
      // `started` requests succeed and later ones are refused, however many are made.
      if (asked++ >= started) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(body));
    };
    // One worker is enough for status 0 and all six outputs. Only with none at all does every
    // image fail.
    EXPECT_EQ(run.Go(4), started ? 0 : 1);
    EXPECT_EQ(Outputs(run.files).size(), started ? 6u : 0u);
    const auto& lines = run.console.lines;
    EXPECT_EQ(lines.back(), started ? "qrlhost: 6 written" : "qrlhost: 0 written, 6 failed");
    // Only the start of the line is compared, since the text in the brackets comes from the system
    // and differs between platforms.
    if (!started) {
      EXPECT_NE(lines.front().find("cannot read in/a0.png: no thread could be started to work on it ("), std::string::npos)
          << lines.front();
    }
  }
}

TEST(Run, WritesThePictureAsTheFilterLeftIt) {
  TestRun run(1, false, {});
  EXPECT_EQ(run.Go(0), 0);
  std::vector<uint8_t> expected = {5, 3, 0};
  // Width, height and the spared first byte are already there; the other 44 bytes are i inverted,
  // 254 for i = 1, which brings the file to 47 bytes.
  for (int i = 1; i < 45; ++i) expected.push_back(static_cast<uint8_t>(~i));
  EXPECT_EQ(run.files.all().at("/work/out/a0.png"), expected);
  // A run of a single image has neither a count before "wrote" nor a summary after it.
  EXPECT_EQ(run.console.lines, std::vector<std::string>{"qrlhost: wrote out/a0.png (5 \xC3\x97 3, png)"});
}

TEST(Run, AnExistingOutputIsSkippedWithoutYAndReplacedWithIt) {
  for (const bool overwrite : {false, true}) {
    for (const int workers : {1, 7}) {
      SCOPED_TRACE(std::string(overwrite ? "-y" : "without -y") + ", -j " + std::to_string(workers));
      TestRun run(4, true, {});
      run.request.overwrite = overwrite;
      run.files.Put("out/a2.png", {'o', 'l', 'd'});
      EXPECT_EQ(run.Go(workers), overwrite ? 0 : 1);
      const std::vector<uint8_t>& kept = run.files.all().at("/work/out/a2.png");
      EXPECT_EQ(kept == std::vector<uint8_t>({'o', 'l', 'd'}), !overwrite);
      // Four in both cases: without -y the old a2.png is still there and counts beside the three
      // new ones.
      EXPECT_EQ(Outputs(run.files).size(), 4u);
      const auto& lines = run.console.lines;
      const std::string refusal = "qrlhost: will not overwrite out/a2.png (use -y)";
      // Counted rather than searched for, so the refusal must be said exactly once and, with -y,
      // not at all.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), overwrite ? 0 : 1);
      EXPECT_EQ(lines.back(), overwrite ? "qrlhost: 4 written" : "qrlhost: 3 written, 1 skipped (exists)");
    }
  }
}

// -n takes an existing output as done: counted once, status 0, named only
// with -v; without it the skip fails the run, and -q says so in one line.
TEST(Run, ExistingOutputsUnderNAndUnderQ) {
  const std::string w = "qrlhost: ";
  const struct {
    const char* name;
    bool skipExisting, quiet, verbose, many;
    int status;
    std::vector<std::string> lines;  // the -v lines of each image left out
  } cases[] = {
      {"-n", true, false, false, true, 0, {w + "2 / 4 wrote out/a1.png (5 \xC3\x97 3, png)",
                                           w + "4 / 4 wrote out/a3.png (5 \xC3\x97 3, png)",
                                           w + "2 written, 2 already there"}},
      {"-n -q", true, true, false, true, 0, {}},
      {"-n -v", true, false, true, true, 0, {w + "note: out/a0.png is already there (-n)",
                                             w + "note: out/a2.png is already there (-n)",
                                             w + "2 written, 2 already there"}},
      {"-q without -n", false, true, false, true, 1,
       {w + "will not overwrite out/a0.png and 1 more existing outputs (use -y, or -n to take them as done)"}},
      {"one image, -n", true, false, false, false, 0, {}},
      {"one image, -q without -n", false, true, false, false, 1,
       {w + "will not overwrite out/a0.png (use -y, or -n to take it as done)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With four images a0 and a2 are there beforehand, so a1 and a3 are written as "2 / 4" and "4
    // / 4": outputs already there take a place in the count too.
    TestRun run(c.many ? 4 : 1, c.many, {});
    run.request.skipExisting = c.skipExisting;
    run.request.quiet = c.quiet;
    run.request.verbose = c.verbose;
    run.files.Put("out/a0.png", {'o', 'l', 'd'});
    if (c.many) run.files.Put("out/a2.png", {'o', 'l', 'd'});
    EXPECT_EQ(run.Go(1), c.status);
    std::vector<std::string> lines = run.console.lines;
    // These lines hold measured times and cannot be compared literally. The summary survives the
    // second filter because "2 written" does not contain " wrote ".
    if (c.verbose) {  // the grid and times of each image written
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find(": grid ") != std::string::npos; }),
                  lines.end());
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find(" wrote ") != std::string::npos; }),
                  lines.end());
    }
    EXPECT_EQ(lines, c.lines);
    // In no case may the old output change: neither -n nor -q gives leave to overwrite.
    EXPECT_EQ(run.files.all().at("/work/out/a0.png"), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_EQ(Outputs(run.files).size(), c.many ? 4u : 1u);
  }
}

// An output that appears while its image is written (another program's,
// or another machine's run of the same share) is done under -n as well.
TEST(Run, AnOutputThatAppearsWhileWrittenIsAlreadyThereUnderN) {
  TestRun run(3, true, {});
  run.request.skipExisting = true;
  Breakage none;
  // Called between the two checks in WriteOutput: the first found no a1.png, the second finds the
  // one put here and gives kExists. Returning false keeps the write itself from failing, so only
  // the appearance counts.
  run.files.whileWriting = [&](const std::vector<uint8_t>& bytes) {
    if (bytes[2] == 1) run.files.Put("out/a1.png", {'t', 'h', 'e', 'i', 'r', 's'});
    return false;
  };
  // The run is put together by hand because Go would set a whileWriting hook of its own.
  std::vector<Job> jobs;
  for (int i = 0; i < 3; ++i) jobs.push_back(JobFor(run.files, Name("in", i), Name("out", i), OutputFormat::kPng));
  Reporter reporter(&run.console, run.request, true, jobs.size(), {});
  MemoryCodecs codecs(&run.files, &none);
  InvertingFilter filter(&none);
  RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
  EXPECT_EQ(reporter.End(), 0);
  EXPECT_EQ(run.console.lines.back(), "qrlhost: 2 written, 1 already there");
  EXPECT_EQ(run.files.all().at("/work/out/a1.png"), std::vector<uint8_t>({'t', 'h', 'e', 'i', 'r', 's'}));
}

// The report's lines as a sink in memory keeps them; it refuses every line
// from `failFrom` on.
class MemorySink : public RecordSink {
 public:
  bool Append(const std::string& line, std::string* why) override {
    // A refused line is not kept, so the size stays at failFrom and each later line is refused as
    // well. With failFrom = 1 the first line is taken and the second is not.
    if (lines.size() >= failFrom) {
      *why = "the disk is full";
      return false;
    }
    lines.push_back(line);
    return true;
  }
  std::vector<std::string> lines;
  size_t failFrom = SIZE_MAX;
};

TEST(Run, AReportLineForEachInputAsItEnds) {
  // Decoding fails for input 1 and a2.png exists under -n, so the four inputs end as written,
  // failed, skipped and written.
  TestRun run(4, true, {At::kDecode, Fault::kFails, 1});
  run.request.skipExisting = true;
  // One worker, so the report's lines follow the order of the inputs and can be compared by index.
  run.request.jobs = 1;
  run.files.Put("out/a2.png", {'o', 'l', 'd'});
  MemorySink sink;
  std::vector<Job> jobs;
  for (int i = 0; i < 4; ++i) jobs.push_back(JobFor(run.files, Name("in", i), Name("out", i), OutputFormat::kPng));
  Reporter reporter(&run.console, run.request, true, jobs.size(), {Failed("cannot read gone.png: there is no such file")});
  RecordEntry refused;
  refused.status = "failed";
  refused.reason = "cannot read gone.png: there is no such file";
  // The input refused before the run gets its line ahead of those of the images, which makes five
  // lines for four jobs.
  reporter.RecordTo(&sink, "r.jsonl", {refused});
  reporter.SetGrid("16 \xC3\x97 16, black, solid", "the defaults");
  MemoryCodecs codecs(&run.files, &run.breakage);
  InvertingFilter filter(&run.breakage);
  RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
  EXPECT_EQ(reporter.End(), 1);
  // An assertion that stops the test, since the loop below would otherwise read past the end of a
  // shorter report.
  ASSERT_EQ(sink.lines.size(), 5u);
  const struct {
    const char* has;
  } expected[] = {
      {"{\"input\":\"\",\"output\":\"\",\"status\":\"failed\",\"reason\":\"cannot read gone.png: there is no such file\""},
      {"{\"input\":\"in/a0.png\",\"output\":\"out/a0.png\",\"status\":\"written\",\"reason\":\"\",\"bytes\":47,"
       "\"width\":5,\"height\":3,\"grid\":\"16 \xC3\x97 16, black, solid (from the defaults)\""},
      {"{\"input\":\"in/a1.png\",\"output\":\"out/a1.png\",\"status\":\"failed\",\"reason\":\"cannot read in/a1.png: it "
       "is cut short\",\"bytes\":0,"},
      {"{\"input\":\"in/a2.png\",\"output\":\"out/a2.png\",\"status\":\"skipped\",\"reason\":\"out/a2.png is already "
       "there (-n)\",\"bytes\":0,"},
      {"{\"input\":\"in/a3.png\",\"output\":\"out/a3.png\",\"status\":\"written\""},
  };
  // rfind from position 0 matches only at the start, so this is a test for a prefix; the fields
  // after it are left uncompared.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sink.lines[i].rfind(expected[i].has, 0), 0u) << sink.lines[i];
}

TEST(Run, AReportThatCannotBeWrittenIsSaidOnceAndFailsTheRun) {
  TestRun run(3, true, {});
  MemorySink sink;
  // The line for a0 is taken and the next one refused. The report's failure must be said once,
  // must not stop the remaining images, and still turns the exit status to 1.
  sink.failFrom = 1;
  std::vector<Job> jobs;
  for (int i = 0; i < 3; ++i) jobs.push_back(JobFor(run.files, Name("in", i), Name("out", i), OutputFormat::kPng));
  Reporter reporter(&run.console, run.request, true, jobs.size(), {});
  reporter.RecordTo(&sink, "r.jsonl", {});
  Breakage none;
  MemoryCodecs codecs(&run.files, &none);
  InvertingFilter filter(&none);
  run.request.jobs = 1;
  RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
  EXPECT_EQ(reporter.End(), 1);
  const auto& lines = run.console.lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "qrlhost: cannot write the report r.jsonl: the disk is full"), 1);
  EXPECT_EQ(Outputs(run.files).size(), 3u);
}

TEST(Run, AnOutputThatIsTheInputIsNeverWritten) {
  TestRun run(1, false, {});
  // Input and output have the same full path, which is what SameFile recognises.
  run.request.output = "in/a0.png";
  std::vector<Job> jobs = {JobFor(run.files, "in/a0.png", "in/a0.png", OutputFormat::kPng)};
  Reporter reporter(&run.console, run.request, false, 1, {});
  Breakage none;
  MemoryCodecs codecs(&run.files, &none);
  InvertingFilter filter(&none);
  // With -y set, overwriting would be allowed in general, so the refusal seen here comes from the
  // output being the input.
  run.request.overwrite = true;
  RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
  EXPECT_EQ(reporter.End(), 1);
  EXPECT_EQ(run.console.lines,
            std::vector<std::string>{"qrlhost: will not write in/a0.png: it is the input file itself"});
  // Still the 3 bytes of the input; an encoded picture would have had 47.
  EXPECT_EQ(run.files.all().at("/work/in/a0.png"), InputFile(0));
}

TEST(Run, AnInterruptionAtEachStageSaysWhatWasDoneAndLeavesNoPartialFile) {
  for (const At at : {At::kDecode, At::kFilter, At::kEncode, At::kWrite}) {
    SCOPED_TRACE(AtName(at));
    TestRun run(6, true, {at, Fault::kInterrupt, 2});
    EXPECT_EQ(run.Go(1), kInterruptedStatus);
    // 2 + 1 + 3 accounts for all six. The struck stage carries on after the interruption, and its
    // write then fails on the closed file system; that failure must not show as another line.
    const std::vector<std::string> expected = {
        "qrlhost: 1 / 6 wrote out/a0.png (5 \xC3\x97 3, png)", "qrlhost: 2 / 6 wrote out/a1.png (5 \xC3\x97 3, png)",
        "qrlhost: interrupted", "qrlhost: 2 written, 1 stopped, 3 not started"};
    EXPECT_EQ(run.console.lines, expected) << "nothing said after the summary";
    const auto outputs = Outputs(run.files);
    EXPECT_EQ(outputs.size(), 2u);
    for (const auto& [path, bytes] : run.files.all()) EXPECT_EQ(path.find(".partial"), std::string::npos) << path;
  }
}

// Ctrl+C comes on a thread of its own at any moment, while workers move
// outputs onto their names: the summary counts as written exactly what is
// then on disk, and every image once.
TEST(Run, AnInterruptionAtAnyMomentCountsWhatIsOnDisk) {
  for (int moment = 0; moment < 60; ++moment) {
    SCOPED_TRACE("moment " + std::to_string(moment));
    TestRun run(24, true, {});
    std::vector<Job> jobs;
    for (int i = 0; i < 24; ++i) jobs.push_back(JobFor(run.files, Name("in", i), Name("out", i), OutputFormat::kPng));
    Reporter reporter(&run.console, run.request, true, jobs.size(), {});
    Breakage none;
    MemoryCodecs codecs(&run.files, &none);
    InvertingFilter filter(&none);
    run.request.jobs = 4;
    // From the moment the (moment % 20 + 1)-th output is in place, before its
    // worker has said so, until Ctrl+C has had its say; the other moments
    // fall where the threads take them.
    const size_t held = static_cast<size_t>(moment % 20 + 1);
    std::atomic<bool> told{false}, placed{false};
    run.files.afterMove = [&](size_t count) {
      // An exact match, so one worker at most is held, while the others go on placing outputs.
      if (count != held) return;
      placed = true;
      // Even moments are not held. Their interruption comes after moment × 50 yields, from 0 up to
      // 2900, so it may fall before, during or after the work.
      if (moment % 2 == 0) return;
      while (!told) std::this_thread::yield();
    };
    std::thread control([&] {
      // Odd moments wait until the output is on disk while its worker is still stuck in afterMove.
      // This is the narrow case in which the disk knows of an output that the reporter has not
      // heard of.
      if (moment % 2 == 1) {
        while (!placed) std::this_thread::yield();
      } else {
        for (int spin = 0; spin < moment * 50; ++spin) std::this_thread::yield();
      }
      reporter.Interrupted(run.files.RemovePartials());
      // Set only after the reporter has spoken, so the held worker reports its output when the
      // summary is already out.
      told = true;
    });
    RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
    // Joined before End and before the assertions: the thread uses the reporter, and leaving the
    // scope with a joinable std::thread would end the process.
    control.join();
    EXPECT_EQ(reporter.End(), kInterruptedStatus);
    const auto& lines = run.console.lines;
    const auto said = std::find(lines.begin(), lines.end(), "qrlhost: interrupted");
    // The summary is the line right after "interrupted"; both must exist before said + 1 is read.
    ASSERT_TRUE(said != lines.end() && said + 1 != lines.end());
    const std::string summary = *(said + 1);
    const size_t onDisk = Outputs(run.files).size();
    // The prefix ends in " written" and starts with the whole number, so 1 on disk cannot pass for
    // "11 written".
    EXPECT_EQ(summary.rfind("qrlhost: " + std::to_string(onDisk) + " written", 0), 0u) << summary;
    size_t counted = 0;
    // Adds up the numbers in the summary, as in 2 written, 1 stopped, 21 not started: 2 + 1 + 21 =
    // 24. The inner search steps over the digits just read, and stoul stops at the first character
    // that is no digit.
    for (size_t at = summary.find_first_of("0123456789"); at != std::string::npos;
         at = summary.find_first_of("0123456789", summary.find_first_not_of("0123456789", at))) {
      counted += std::stoul(summary.substr(at));
    }
    EXPECT_EQ(counted, 24u) << summary;
  }
}

TEST(Run, AnInterruptionOfOneImageSaysNoSummary) {
  TestRun run(1, false, {At::kEncode, Fault::kInterrupt, 0});
  EXPECT_EQ(run.Go(1), kInterruptedStatus);
  // With one image the word "interrupted" says it all; counts of written, stopped and not started
  // would add nothing.
  EXPECT_EQ(run.console.lines, std::vector<std::string>{"qrlhost: interrupted"});
  EXPECT_TRUE(Outputs(run.files).empty());
}

TEST(Run, ExitStatusOfEachEnding) {
  const struct {
    const char* name;
    bool many;
    At at;
    Fault fault;
    bool existing;
    int status;
  } cases[] = {
      {"one written", false, At::kNowhere, Fault::kFails, false, 0},
      {"one failed", false, At::kDecode, Fault::kFails, false, 1},
      {"one skipped", false, At::kNowhere, Fault::kFails, true, 1},
      {"many written", true, At::kNowhere, Fault::kFails, false, 0},
      {"many, one failed", true, At::kWrite, Fault::kFails, false, 1},
      {"many, one skipped", true, At::kNowhere, Fault::kFails, true, 1},
      {"interrupted", true, At::kFilter, Fault::kInterrupt, false, kInterruptedStatus},
  };
  for (const auto& c : cases) {
    // Input 0 is the one broken and out/a0.png the one that may exist, so the same rows serve a
    // run of one image and a run of three.
    TestRun run(c.many ? 3 : 1, c.many, {c.at, c.fault, 0});
    if (c.existing) run.files.Put("out/a0.png", {1});
    EXPECT_EQ(run.Go(2), c.status) << c.name;
  }
  RecordingConsole console(false);
  Reporter reporter(&console, FilterRequest(), true, 3, {});
  // Fail is for a run that stops as a whole: it prints the reason and returns the status at once,
  // with no summary of the three images.
  EXPECT_EQ(reporter.Fail("cannot make the output folder out: it is not a folder"), 1);
  EXPECT_EQ(console.lines, std::vector<std::string>{"qrlhost: cannot make the output folder out: it is not a folder"});
}

TEST(Run, StandardInputToStandardOutput) {
  // A count of 0 puts no input file in place; the only job is made by hand below, with "-" for
  // both ends.
  TestRun run(0, false, {});
  run.files.standardInput = InputFile(7);
  std::vector<Job> jobs = {JobFor(run.files, "-", "-", OutputFormat::kPng)};
  Reporter reporter(&run.console, run.request, false, 1, {});
  Breakage none;
  MemoryCodecs codecs(&run.files, &none);
  InvertingFilter filter(&none);
  RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
  EXPECT_EQ(reporter.End(), 0);
  ASSERT_EQ(run.files.standardOutput.size(), 2u + 45u);
  EXPECT_EQ(run.files.standardOutput[2], 7) << "the picture of standard input";
  // The second byte of input 7 is decoded as 8 and inverted to 247, so the filter ran on this way
  // through too.
  EXPECT_EQ(run.files.standardOutput[3], static_cast<uint8_t>(~8)) << "filtered";
  EXPECT_EQ(run.console.lines, std::vector<std::string>{"qrlhost: wrote standard output (5 \xC3\x97 3, png)"});
  EXPECT_TRUE(Outputs(run.files).empty());
}

// An encoder's choice that none of the run's outputs takes is said once;
// one that some output takes, or that was not given, is not.
TEST(Run, AChoiceNoOutputsWriterTakesIsSaid) {
  EncodeOptions asked;
  asked.qualityGiven = true;
  asked.pngLevel = 9;
  asked.jpegProgressive = true;
  const std::vector<std::string> forPngs = {
      "--quality is for JPEG and WebP and AVIF output; no output of this run is one, and it is not used",
      "--progressive is for JPEG output; no output of this run is one, and it is not used"};
  // Two PNG outputs give each message once, and --png-level is not mentioned because PNG takes it.
  EXPECT_EQ(ChoicesNoOutputTakes(asked, {OutputFormat::kPng, OutputFormat::kPng}), forPngs);
  // WebP takes the quality, so that message goes and the one for the PNG level comes in its place.
  EXPECT_EQ(ChoicesNoOutputTakes(asked, {OutputFormat::kWebp}),
            (std::vector<std::string>{
                "--progressive is for JPEG output; no output of this run is one, and it is not used",
                "--png-level is for PNG output; no output of this run is one, and it is not used"}));
  // Between them the two formats take all three choices: JPEG the quality and --progressive, PNG
  // the level. One output that takes a choice is enough.
  EXPECT_TRUE(ChoicesNoOutputTakes(asked, {OutputFormat::kJpeg, OutputFormat::kPng}).empty());
  EXPECT_TRUE(ChoicesNoOutputTakes(EncodeOptions(), {OutputFormat::kGif}).empty());
  EXPECT_TRUE(ChoicesNoOutputTakes(asked, {}).empty()) << "no output at all: nothing to say of their writers";
}

// The grid and the plug-in as the test gives them, with what was asked.
class TestPreparation : public Preparation {
 public:
  explicit TestPreparation(const Breakage* breakage) : breakage_(breakage) {}
  StepResult ChooseGrid(GridChoice* choice) override {
    // Noted before the failure is returned, so `asked` also names the step that failed and shows
    // exactly how far the run got.
    asked += "grid; ";
    if (!gridFailure.empty()) return Failed(gridFailure);
    choice->warnings = {"--settings odd.dat is 30 bytes long; the dialog writes 24"};
    if (saved) {
      // Saved settings come without the warning, so the console holds only the line about the grid
      // and those of the images.
      choice->warnings.clear();
      choice->settings = {255, 0, 0, 24, 12, 1};
      choice->source = "wz_qrl.dat in C:\\editor\\";
      choice->saved = true;
    }
    return {};
  }
  std::unique_ptr<Filter> StartFilter(const FilterSettings&, std::string* message) override {
    asked += "plug-in; ";
    if (!filterFailure.empty()) {
      *message = filterFailure;
      return nullptr;
    }
    // Constructed in this call, so the filter takes the thread that calls StartFilter for its own
    // and complains if it is applied on another.
    return std::make_unique<InvertingFilter>(breakage_);
  }
  std::string gridFailure, filterFailure;
  std::string asked;
  bool saved = false;  // the grid comes from the saved settings

 private:
  const Breakage* breakage_;
};

TEST(Run, WhatIsReadiedBeforeTheFirstImageAndWhatEndsTheRunThere) {
  // The places where a run can end, in the order ExecutePlan reaches them: jobs, folder, whether
  // it takes files, grid, plug-in. The columns below show that a stop at one leaves the later
  // steps unasked.
  enum class Ends { kWritten, kNoJobs, kFolderIsAFile, kFolderReadOnly, kGridUnread, kNoPlugin };
  const std::string planWarning = "qrlhost: warning: a.png and A.PNG are the same file";
  const std::string gridWarning = "qrlhost: warning: --settings odd.dat is 30 bytes long; the dialog writes 24";
  const struct {
    Ends ends;
    int status;
    const char* asked;
    std::vector<std::string> lines;
  } cases[] = {
      {Ends::kWritten, 0, "grid; plug-in; ",
       {planWarning, gridWarning, "qrlhost: 1 / 2 wrote out/sub/a0.png (5 \xC3\x97 3, png)",
        "qrlhost: 2 / 2 wrote out/sub/a1.png (5 \xC3\x97 3, png)", "qrlhost: 2 written"}},
      {Ends::kNoJobs, 0, "", {planWarning, "qrlhost: 0 written"}},
      {Ends::kFolderIsAFile, 1, "", {planWarning, "qrlhost: cannot make the output folder out/sub: it is not a folder"}},
      {Ends::kFolderReadOnly, 1, "",
       {planWarning, "qrlhost: cannot write into the output folder out/sub: it is on a read-only disk"}},
      {Ends::kGridUnread, 1, "grid; ",
       {planWarning, "qrlhost: cannot read the settings file odd.dat: there is no such file"}},
      {Ends::kNoPlugin, 1, "grid; plug-in; ",
       {planWarning, gridWarning, "qrlhost: cannot load the plug-in WZ_QRL.dll: there is no such file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    TestRun run(2, true, {});
    run.request.jobs = 1;  // one worker: the lines in the order of the jobs
    Plan plan;
    plan.warnings = {"a.png and A.PNG are the same file"};
    plan.folders = {"out/sub"};
    // The plan still names its folder when it has no jobs, yet the folder is not made: with
    // nothing to write the run ends first, with status 0.
    if (c.ends != Ends::kNoJobs) {
      plan.jobs = {{"in/a0.png", "out/sub/a0.png", OutputFormat::kPng},
                   {"in/a1.png", "out/sub/a1.png", OutputFormat::kPng}};
    }
    // An empty file under the folder's own name makes MakeFolderTree refuse it.
    if (c.ends == Ends::kFolderIsAFile) run.files.Put("out/sub", {});
    if (c.ends == Ends::kFolderReadOnly) run.files.readOnly = "out/sub";
    TestPreparation preparation(&run.breakage);
    if (c.ends == Ends::kGridUnread) {
      preparation.gridFailure = "cannot read the settings file odd.dat: there is no such file";
    }
    if (c.ends == Ends::kNoPlugin) {
      preparation.filterFailure = "cannot load the plug-in WZ_QRL.dll: there is no such file";
    }
    Reporter reporter(&run.console, run.request, true, plan.jobs.size(), {});
    MemoryCodecs codecs(&run.files, &run.breakage);
    EXPECT_EQ(ExecutePlan(run.request, plan, &preparation, &codecs, &run.files, &reporter), c.status);
    EXPECT_EQ(preparation.asked, c.asked);
    EXPECT_EQ(run.console.lines, c.lines);
    EXPECT_EQ(Outputs(run.files).size(), c.ends == Ends::kWritten ? 2u : 0u);
    // True for the read-only case too: the folder is made first and only then asked whether it
    // takes new files.
    const bool madeFolder = c.ends != Ends::kNoJobs && c.ends != Ends::kFolderIsAFile;
    EXPECT_EQ(run.files.folders, madeFolder ? std::vector<std::string>{"out/sub"} : std::vector<std::string>{});
    const std::vector<std::string> outputs = {"out/sub/a0.png", "out/sub/a1.png"};
    // Leftovers are looked for once the folder is known to take files and before the grid is read,
    // so a failing grid or plug-in comes after the sweep.
    const bool swept = madeFolder && c.ends != Ends::kFolderReadOnly;
    EXPECT_EQ(run.files.leftoversBeside, swept ? outputs : std::vector<std::string>{});
  }
}

// A folder that takes no new files stops the run before any image, unless
// -n finds every output there already and nothing is to be written.
TEST(Run, AReadOnlyOutputFolderIsOneStopUnlessNothingIsToBeWritten) {
  for (const bool allThere : {false, true}) {
    SCOPED_TRACE(allThere ? "every output there" : "one missing");
    TestRun run(2, true, {});
    run.request.skipExisting = true;
    run.files.readOnly = "out";
    run.files.Put("out/a0.png", {'o', 'l', 'd'});
    // With a1.png missing there is something to write, and the read-only folder stops the run with
    // status 1. With both there, -n counts them as done and the folder is no obstacle.
    if (allThere) run.files.Put("out/a1.png", {'o', 'l', 'd'});
    Plan plan;
    plan.folders = {"out"};
    plan.jobs = {{"in/a0.png", "out/a0.png", OutputFormat::kPng}, {"in/a1.png", "out/a1.png", OutputFormat::kPng}};
    TestPreparation preparation(&run.breakage);
    Reporter reporter(&run.console, run.request, true, plan.jobs.size(), {});
    MemoryCodecs codecs(&run.files, &run.breakage);
    EXPECT_EQ(ExecutePlan(run.request, plan, &preparation, &codecs, &run.files, &reporter), allThere ? 0 : 1);
    EXPECT_EQ(run.console.lines.back(), allThere ? "qrlhost: 0 written, 2 already there"
                                                 : "qrlhost: cannot write into the output folder out: it is on a "
                                                   "read-only disk");
  }
}

TEST(Run, ASavedGridIsSaidInOneLineUnlessQuiet) {
  for (const bool quiet : {false, true}) {
    TestRun run(1, true, {});
    run.request.quiet = quiet;
    Plan plan;
    plan.jobs = {{"in/a0.png", "out/a0.png", OutputFormat::kPng}};
    TestPreparation preparation(&run.breakage);
    preparation.saved = true;
    Reporter reporter(&run.console, run.request, true, plan.jobs.size(), {});
    MemoryCodecs codecs(&run.files, &run.breakage);
    EXPECT_EQ(ExecutePlan(run.request, plan, &preparation, &codecs, &run.files, &reporter), 0);
    const std::vector<std::string> said = {
        "qrlhost: grid 24 \xC3\x97 12, #FF0000, dotted: saved settings (wz_qrl.dat in C:\\editor\\)",
        "qrlhost: 1 / 1 wrote out/a0.png (5 \xC3\x97 3, png)", "qrlhost: 1 written"};
    // With -q the line of the grid, that of the image and the summary are all left out, so nothing
    // at all is said.
    EXPECT_EQ(run.console.lines, quiet ? std::vector<std::string>{} : said);
  }
}

// A run that stops before its first image still gives the report a line
// for each input, with the reason.
TEST(Run, ARunStoppedBeforeAnyImageReportsEveryInputFailed) {
  TestRun run(2, true, {});
  Plan plan;
  plan.jobs = {{"in/a0.png", "out/a0.png", OutputFormat::kPng}, {"in/a1.png", "out/a1.png", OutputFormat::kPng}};
  TestPreparation preparation(&run.breakage);
  preparation.gridFailure = "cannot read the settings file odd.dat: there is no such file";
  Reporter reporter(&run.console, run.request, true, plan.jobs.size(), {});
  MemorySink sink;
  reporter.RecordTo(&sink, "r.jsonl", {});
  MemoryCodecs codecs(&run.files, &run.breakage);
  EXPECT_EQ(ExecutePlan(run.request, plan, &preparation, &codecs, &run.files, &reporter), 1);
  // Said once on the console although the report repeats the reason for each of the two inputs.
  EXPECT_EQ(run.console.lines,
            std::vector<std::string>{"qrlhost: cannot read the settings file odd.dat: there is no such file"});
  ASSERT_EQ(sink.lines.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sink.lines[i].rfind("{\"input\":\"in/a" + std::to_string(i) + ".png\",\"output\":\"out/a" +
                                      std::to_string(i) +
                                      ".png\",\"status\":\"failed\",\"reason\":\"cannot read the settings file "
                                      "odd.dat: there is no such file\"",
                                  0),
              0u)
        << sink.lines[i];
  }
}

// A large image on a terminal shows how far reading and writing have got,
// unasked, whatever the codec counts in (a writer's percent, as a WebP
// write tells it, as well as pixels); a small one shows nothing.
TEST(Run, ALargeImageShowsItsStagesAsTheCodecTellsThem) {
  for (const bool large : {true, false}) {
    SCOPED_TRACE(large ? "4096 x 4096" : "5 x 3");
    TestRun run(1, false, {}, true);
    // Replaces the input the constructor made. A first byte of 0 selects the large picture, while
    // 5 gives the same small one as elsewhere.
    run.files.Put(Name("in", 0), {static_cast<uint8_t>(large ? 0 : 5), 3, 0});
    EXPECT_EQ(run.Go(1), 0);
    // Looks through `all`, since progress never reaches `lines`, and compares only the start of
    // the text.
    const auto shown = [&](const std::string& start) {
      return std::any_of(run.console.all.begin(), run.console.all.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(shown("progress: in/a0.png: reading 25 %"), large);
    EXPECT_EQ(shown("progress: in/a0.png: writing 40 %"), large);
  }
}

TEST(Run, ALongImageShowsItsRowsOnATerminalAndClearsThemBeforeItsLine) {
  TestRun run(1, false, {}, true);
  run.request.progress = true;
  EXPECT_EQ(run.Go(1), 0);
  // Percentages are rounded down, 2 of 3 rows being 66. The progress line is cleared once before
  // the image's own line, so the two do not run together, and once more when the run ends.
  const std::vector<std::string> expected = {
      "progress: in/a0.png: 1 / 3 rows (33%)", "progress: in/a0.png: 2 / 3 rows (66%)",
      "progress: in/a0.png: 3 / 3 rows (100%)", "progress cleared", "qrlhost: wrote out/a0.png (5 \xC3\x97 3, png)",
      "progress cleared"};
  EXPECT_EQ(run.console.all, expected);
}

}  // namespace
