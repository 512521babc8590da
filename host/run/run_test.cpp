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

enum class At { kNowhere, kDecode, kFilter, kEncode, kWrite };
enum class Fault { kFails, kNoMemory, kInterrupt, kSaysWhy };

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

  std::string FullPath(const std::string& name) const override { return name[0] == '/' ? name : "/work/" + name; }
  bool Exists(const std::string& path) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return files_.count(path) != 0;
  }
  bool SameFile(const std::string& a, const std::string& b) const override { return a == b && Exists(a); }

  WriteOutcome WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                           std::string* why) override {
    const std::string partial = path + ".partial";
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!overwrite && files_.count(path)) return WriteOutcome::kExists;
      if (closed_) {
        *why = "the operation was aborted";
        return WriteOutcome::kFailed;
      }
      files_[partial] = bytes;
    }
    const bool refused = whileWriting && whileWriting(bytes);
    std::lock_guard<std::mutex> guard(lock_);
    if (!files_.count(partial)) {  // removed by the interruption
      *why = "the operation was aborted";
      return WriteOutcome::kFailed;
    }
    files_.erase(partial);
    if (refused) {
      *why = "there is no room on the disk";
      return WriteOutcome::kFailed;
    }
    files_[path] = bytes;
    return WriteOutcome::kWritten;
  }

  bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string*) override {
    *bytes = standardInput;
    return true;
  }
  bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string*) override {
    standardOutput.insert(standardOutput.end(), bytes.begin(), bytes.end());
    return true;
  }
  std::vector<uint8_t> standardInput, standardOutput;

  bool MakeFolderTree(const std::string& folder, std::string* why) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (files_.count(FullPath(folder))) {
      *why = "it is not a folder";
      return false;
    }
    folders.push_back(folder);
    return true;
  }
  std::vector<std::string> folders;  // made

  void RemoveLeftovers(const std::vector<std::string>& outputs) override {
    leftoversBeside.insert(leftoversBeside.end(), outputs.begin(), outputs.end());
  }
  std::vector<std::string> leftoversBeside;  // outputs beside which leftovers were looked for

  // What Ctrl+C does first.
  void RemovePartials() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    for (auto it = files_.begin(); it != files_.end();) {
      it = it->first.size() > 8 && it->first.compare(it->first.size() - 8, 8, ".partial") == 0 ? files_.erase(it)
                                                                                                 : std::next(it);
    }
  }

  void Put(const std::string& path, std::vector<uint8_t> bytes) { files_[FullPath(path)] = std::move(bytes); }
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
  bool closed_ = false;
};

// An input file is three bytes: its picture's width, height and first
// byte, the input's number, by which every stage knows it. A width of 0
// stands for a picture of 4096 × 4096 pixels, large enough for a progress
// line unasked, whose reading and writing say how far they have got.
std::vector<uint8_t> InputFile(uint8_t number) { return {5, 3, number}; }

// What the test breaks, and where.
struct Breakage {
  Breakage() = default;
  Breakage(At a, Fault f, uint8_t n) : at(a), fault(f), number(n) {}
  At at = At::kNowhere;
  Fault fault = Fault::kFails;
  uint8_t number = 0;  // of the input it happens to
  std::function<void()> interrupt;

  // At stage `at` of input `number`: a failure (false), bad_alloc, or the
  // interruption, after which the stage goes on as the process would not.
  bool Strikes(At stage, uint8_t input) const {
    if (stage != at || input != number) return false;
    if (fault == Fault::kNoMemory) throw std::bad_alloc();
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
    if (!files_->Read(path, &bytes)) {
      *why = "there is no such file";
      return false;
    }
    return DecodeBytes(bytes.data(), bytes.size(), {}, progress, decoded, why);
  }

  bool DecodeBytes(const uint8_t* bytes, size_t size, const DecodeLimits&, const StageProgress& progress, DecodedImage* decoded,
                   std::string* why) override {
    EXPECT_EQ(thread_, std::this_thread::get_id());
    if (size != 3) {
      *why = "it is no picture";
      return false;
    }
    if (breakage_->Strikes(At::kDecode, bytes[2])) {
      *why = "it is cut short";
      return false;
    }
    const bool large = bytes[0] == 0;
    decoded->container.width = large ? 4096 : bytes[0];  // as a scan reads the header, before the pixels
    decoded->container.height = large ? 4096 : bytes[1];
    if (large) progress(1, 4);  // in the reader's own count
    ResizeImage(&decoded->image, static_cast<int32_t>(decoded->container.width),
                static_cast<int32_t>(decoded->container.height));
    for (size_t i = 0; i < decoded->image.bgr.size(); ++i) decoded->image.bgr[i] = static_cast<uint8_t>(bytes[2] + i);
    return true;
  }

  bool Encode(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings*, std::string* why) override {
    EXPECT_EQ(thread_, std::this_thread::get_id());
    const Image& image = request.image;
    if (breakage_->Strikes(At::kEncode, image.bgr[0])) {
      *why = "the encoder gave up";
      return false;
    }
    if (image.width == 4096) request.progress(40, 100);  // in percent, as libwebp tells it
    *bytes = {static_cast<uint8_t>(image.width), static_cast<uint8_t>(image.height)};
    bytes->insert(bytes->end(), image.bgr.begin(), image.bgr.end());
    return true;
  }

  bool Reads(ImageFormat) const override { return true; }

 private:
  MemoryFiles* files_;
  const Breakage* breakage_;
  const std::thread::id thread_ = std::this_thread::get_id();
};

class MemoryCodecs : public Codecs {
 public:
  MemoryCodecs(MemoryFiles* files, const Breakage* breakage) : files_(files), breakage_(breakage) {}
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

  bool Apply(Image* image, const RowsDone& rowsDone, std::string* why) override {
    EXPECT_EQ(thread_, std::this_thread::get_id()) << "the plug-in called off the thread that loaded it";
    bool ok = !breakage_->Strikes(At::kFilter, image->bgr[0]);  // may throw, as the stage around the plug-in may
    EXPECT_EQ(busy_.fetch_add(1), 0) << "the plug-in called for two images at once";
    if (!ok && breakage_->fault == Fault::kSaysWhy) *why = "its settings file was removed while the run used it";
    for (int32_t y = 0; ok && y < image->height; ++y) {
      uint8_t* row = image->Row(y);
      for (int32_t x = y == 0 ? 1 : 0; x < 3 * image->width; ++x) row[x] = static_cast<uint8_t>(~row[x]);
      if (rowsDone) rowsDone(y + 1);
    }
    --busy_;
    return ok;
  }

 private:
  const Breakage* breakage_;
  const std::thread::id thread_ = std::this_thread::get_id();
  std::atomic<int> busy_{0};
};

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
  TestRun(int count, bool many, Breakage given, bool terminal = false) : breakage(std::move(given)), console(terminal) {
    for (int i = 0; i < count; ++i) files.Put(Name("in", i), InputFile(static_cast<uint8_t>(i)));
    request.outDir = many ? "out" : "";
    request.output = many ? "" : Name("out", 0);
    this->count = count;
    this->many = many;
  }

  int Go(int workers) {
    request.jobs = workers;
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i) jobs.push_back(JobFor(files, Name("in", i), Name("out", i), OutputFormat::kPng));
    Reporter reporter(&console, request, many, jobs.size(), {});
    int interruptedWith = 0;
    breakage.interrupt = [&] {
      files.RemovePartials();
      interruptedWith = reporter.Interrupted();
    };
    files.whileWriting = [&](const std::vector<uint8_t>& bytes) { return breakage.Strikes(At::kWrite, bytes[2]); };
    MemoryCodecs codecs(&files, &breakage);
    InvertingFilter filter(&breakage);
    RunJobs(request, {&codecs, &filter, &files, startThread}, jobs, &reporter);
    const int ended = reporter.End();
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
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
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
    if (slash != std::string::npos && wrote != std::string::npos && wrote > slash) line.erase(9, wrote + 1 - 9);
  }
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
      {At::kFilter, Fault::kSaysWhy,
       "qrlhost: cannot filter in/a3.png: its settings file was removed while the run used it"},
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
    TestRun run(6, true, {c.at, c.fault, 3});
    EXPECT_EQ(run.Go(1), 1);
    const std::vector<std::string> expected = {
        "qrlhost: 1 / 6 wrote out/a0.png (5 \xC3\x97 3, png)", "qrlhost: 2 / 6 wrote out/a1.png (5 \xC3\x97 3, png)",
        "qrlhost: 3 / 6 wrote out/a2.png (5 \xC3\x97 3, png)", c.message,
        "qrlhost: 5 / 6 wrote out/a4.png (5 \xC3\x97 3, png)", "qrlhost: 6 / 6 wrote out/a5.png (5 \xC3\x97 3, png)",
        "qrlhost: 5 written, 1 failed"};
    EXPECT_EQ(run.console.lines, expected);
    const auto outputs = Outputs(run.files);
    EXPECT_EQ(outputs.size(), 5u);
    EXPECT_EQ(outputs.count("/work/out/a3.png"), 0u);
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
      if (asked++ >= started) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(body));
    };
    EXPECT_EQ(run.Go(4), started ? 0 : 1);
    EXPECT_EQ(Outputs(run.files).size(), started ? 6u : 0u);
    const auto& lines = run.console.lines;
    EXPECT_EQ(lines.back(), started ? "qrlhost: 6 written" : "qrlhost: 0 written, 6 failed");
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
  for (int i = 1; i < 45; ++i) expected.push_back(static_cast<uint8_t>(~i));
  EXPECT_EQ(run.files.all().at("/work/out/a0.png"), expected);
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
      EXPECT_EQ(Outputs(run.files).size(), 4u);
      const auto& lines = run.console.lines;
      const std::string refusal = "qrlhost: will not overwrite out/a2.png (use -y)";
      EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), overwrite ? 0 : 1);
      EXPECT_EQ(lines.back(), overwrite ? "qrlhost: 4 written" : "qrlhost: 3 written, 1 skipped (exists)");
    }
  }
}

TEST(Run, AnOutputThatIsTheInputIsNeverWritten) {
  TestRun run(1, false, {});
  run.request.output = "in/a0.png";
  std::vector<Job> jobs = {JobFor(run.files, "in/a0.png", "in/a0.png", OutputFormat::kPng)};
  Reporter reporter(&run.console, run.request, false, 1, {});
  Breakage none;
  MemoryCodecs codecs(&run.files, &none);
  InvertingFilter filter(&none);
  run.request.overwrite = true;
  RunJobs(run.request, {&codecs, &filter, &run.files}, jobs, &reporter);
  EXPECT_EQ(reporter.End(), 1);
  EXPECT_EQ(run.console.lines,
            std::vector<std::string>{"qrlhost: will not write in/a0.png: it is the input file itself"});
  EXPECT_EQ(run.files.all().at("/work/in/a0.png"), InputFile(0));
}

TEST(Run, AnInterruptionAtEachStageSaysWhatWasDoneAndLeavesNoPartialFile) {
  for (const At at : {At::kDecode, At::kFilter, At::kEncode, At::kWrite}) {
    SCOPED_TRACE(AtName(at));
    TestRun run(6, true, {at, Fault::kInterrupt, 2});
    EXPECT_EQ(run.Go(1), kInterruptedStatus);
    const std::vector<std::string> expected = {
        "qrlhost: 1 / 6 wrote out/a0.png (5 \xC3\x97 3, png)", "qrlhost: 2 / 6 wrote out/a1.png (5 \xC3\x97 3, png)",
        "qrlhost: interrupted", "qrlhost: 2 written, 1 stopped, 3 not started"};
    EXPECT_EQ(run.console.lines, expected) << "nothing said after the summary";
    const auto outputs = Outputs(run.files);
    EXPECT_EQ(outputs.size(), 2u);
    for (const auto& [path, bytes] : run.files.all()) EXPECT_EQ(path.find(".partial"), std::string::npos) << path;
  }
}

TEST(Run, AnInterruptionOfOneImageSaysNoSummary) {
  TestRun run(1, false, {At::kEncode, Fault::kInterrupt, 0});
  EXPECT_EQ(run.Go(1), kInterruptedStatus);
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
    TestRun run(c.many ? 3 : 1, c.many, {c.at, c.fault, 0});
    if (c.existing) run.files.Put("out/a0.png", {1});
    EXPECT_EQ(run.Go(2), c.status) << c.name;
  }
  RecordingConsole console(false);
  Reporter reporter(&console, FilterRequest(), true, 3, {});
  EXPECT_EQ(reporter.Fail("cannot make the output folder out: it is not a folder"), 1);
  EXPECT_EQ(console.lines, std::vector<std::string>{"qrlhost: cannot make the output folder out: it is not a folder"});
}

TEST(Run, StandardInputToStandardOutput) {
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
      "--quality is for JPEG and WebP output; no output of this run is one, and it is not used",
      "--progressive is for JPEG output; no output of this run is one, and it is not used"};
  EXPECT_EQ(ChoicesNoOutputTakes(asked, {OutputFormat::kPng, OutputFormat::kPng}), forPngs);
  EXPECT_EQ(ChoicesNoOutputTakes(asked, {OutputFormat::kWebp}),
            (std::vector<std::string>{
                "--progressive is for JPEG output; no output of this run is one, and it is not used",
                "--png-level is for PNG output; no output of this run is one, and it is not used"}));
  EXPECT_TRUE(ChoicesNoOutputTakes(asked, {OutputFormat::kJpeg, OutputFormat::kPng}).empty());
  EXPECT_TRUE(ChoicesNoOutputTakes(EncodeOptions(), {OutputFormat::kGif}).empty());
  EXPECT_TRUE(ChoicesNoOutputTakes(asked, {}).empty()) << "no output at all: nothing to say of their writers";
}

// The grid and the plug-in as the test gives them, with what was asked.
class TestPreparation : public Preparation {
 public:
  explicit TestPreparation(const Breakage* breakage) : breakage_(breakage) {}
  StepResult ChooseGrid(GridChoice* choice) override {
    asked += "grid; ";
    if (!gridFailure.empty()) return Failed(gridFailure);
    choice->warnings = {"--settings odd.dat is 30 bytes long; the dialog writes 24"};
    return {};
  }
  std::unique_ptr<Filter> StartFilter(const FilterSettings&, std::string* message) override {
    asked += "plug-in; ";
    if (!filterFailure.empty()) {
      *message = filterFailure;
      return nullptr;
    }
    return std::make_unique<InvertingFilter>(breakage_);
  }
  std::string gridFailure, filterFailure;
  std::string asked;

 private:
  const Breakage* breakage_;
};

TEST(Run, WhatIsReadiedBeforeTheFirstImageAndWhatEndsTheRunThere) {
  enum class Ends { kWritten, kNoJobs, kFolderIsAFile, kGridUnread, kNoPlugin };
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
    if (c.ends != Ends::kNoJobs) {
      plan.jobs = {{"in/a0.png", "out/sub/a0.png", OutputFormat::kPng},
                   {"in/a1.png", "out/sub/a1.png", OutputFormat::kPng}};
    }
    if (c.ends == Ends::kFolderIsAFile) run.files.Put("out/sub", {});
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
    const bool madeFolder = c.ends != Ends::kNoJobs && c.ends != Ends::kFolderIsAFile;
    EXPECT_EQ(run.files.folders, madeFolder ? std::vector<std::string>{"out/sub"} : std::vector<std::string>{});
    const std::vector<std::string> outputs = {"out/sub/a0.png", "out/sub/a1.png"};
    EXPECT_EQ(run.files.leftoversBeside, madeFolder ? outputs : std::vector<std::string>{});
  }
}

// A large image on a terminal shows how far reading and writing have got,
// unasked, whatever the codec counts in (a writer's percent, as a WebP
// write tells it, as well as pixels); a small one shows nothing.
TEST(Run, ALargeImageShowsItsStagesAsTheCodecTellsThem) {
  for (const bool large : {true, false}) {
    SCOPED_TRACE(large ? "4096 x 4096" : "5 x 3");
    TestRun run(1, false, {}, true);
    run.files.Put(Name("in", 0), {static_cast<uint8_t>(large ? 0 : 5), 3, 0});
    EXPECT_EQ(run.Go(1), 0);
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
  const std::vector<std::string> expected = {
      "progress: in/a0.png: 1 / 3 rows (33%)", "progress: in/a0.png: 2 / 3 rows (66%)",
      "progress: in/a0.png: 3 / 3 rows (100%)", "progress cleared", "qrlhost: wrote out/a0.png (5 \xC3\x97 3, png)",
      "progress cleared"};
  EXPECT_EQ(run.console.all, expected);
}

}  // namespace
