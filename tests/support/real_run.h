// Real image files through the whole run on this system: the run's plan and
// executor with the format table's codec (the host's own readers and writers,
// no system imaging), POSIX files, and a filter that paints with the
// plug-in's own grid painter. For the native test of the run and for the tool
// that the shell test holds against qrlhost.exe's output of the same files.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/images/image_codec.h"
#include "host/run/apply.h"
#include "host/run/format_codec.h"
#include "plugin/grid.h"
#include "tests/support/jpeg_test_pictures.h"

namespace real_run {

using Bytes = std::vector<uint8_t>;

inline bool ReadFile(const std::string& path, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The files of a folder, by name, in order (no sub-folders, no hidden ones).
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file system of the run: POSIX calls, an output written whole under
// a temporary name and then renamed.
class PosixFiles : public FileSystem {
 public:
  std::string FullPath(const std::string& name) const override { return name; }
  bool Exists(const std::string& path) const override {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
  }
  bool SameFile(const std::string& a, const std::string& b) const override {
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
  }
  WriteOutcome WriteOutput(const std::string& path, const Bytes& bytes, bool overwrite, std::string* why) override {
    if (!overwrite && Exists(path)) return WriteOutcome::kExists;
    const std::string partial = path + ".partial";
    if (!WriteFile(partial, bytes) || rename(partial.c_str(), path.c_str()) != 0) {
      *why = "cannot write it";
      return WriteOutcome::kFailed;
    }
    return WriteOutcome::kWritten;
  }
  bool MakeFolderTree(const std::string& folder, std::string* why) override {
    for (size_t at = 1; at <= folder.size(); ++at) {
      if (at < folder.size() && folder[at] != '/') continue;
      const std::string part = folder.substr(0, at);
      if (mkdir(part.c_str(), 0777) != 0 && !Exists(part)) {
        *why = "cannot make " + part;
        return false;
      }
    }
    return true;
  }
  bool TakesNewFiles(const std::string& folder, std::string* why) override {
    if (access(folder.c_str(), W_OK) == 0) return true;
    *why = "it takes no new files";
    return false;
  }
  void RemoveLeftovers(const std::vector<std::string>&) override {}
  bool ReadStandardInput(Bytes*, std::string* why) override {
    *why = "not in this test";
    return false;
  }
  bool WriteStandardOutput(const Bytes&, std::string* why) override {
    *why = "not in this test";
    return false;
  }
};

// The format table's codec, without the system's imaging, over files read
// whole.
class FileCodec : public FormatCodec {
 public:
  FileCodec() : FormatCodec(nullptr) {}
  bool Decode(const std::string& path, const DecodeLimits& limits, const StageProgress& progress, DecodedImage* decoded,
              std::string* why) override {
    Bytes bytes;
    if (!ReadFile(path, &bytes)) {
      *why = "there is no such file";
      return false;
    }
    return DecodeBytes(bytes.data(), bytes.size(), limits, progress, decoded, why);
  }
};

class FileCodecs : public Codecs {
 public:
  std::unique_ptr<Codec> ForThisThread(std::string*) override { return std::make_unique<FileCodec>(); }
};

// The plug-in's grid, painted row by row by its own painter, as its
// FilterProc paints the rows the host hands it.
class GridFilter : public Filter {
 public:
  explicit GridFilter(const FilterSettings& settings) : settings_(settings) {}
  bool Apply(Image* image, const RowsDone& rowsDone) override {
    for (int32_t y = 0; y < image->height; ++y) {
      PaintGridRow(image->Row(y), image->width, y, settings_);
      if (rowsDone) rowsDone(y + 1);
    }
    return true;
  }

 private:
  const FilterSettings settings_;
};

class GridPreparation : public Preparation {
 public:
  explicit GridPreparation(const FilterSettings& settings) : settings_(settings) {}
  StepResult ChooseGrid(GridChoice* choice) override {
    choice->settings = settings_;
    choice->source = "the test";
    return {};
  }
  std::unique_ptr<Filter> StartFilter(const FilterSettings& settings, std::string*) override {
    return std::make_unique<GridFilter>(settings);
  }

 private:
  const FilterSettings settings_;
};

class LinesConsole : public Console {
 public:
  void Line(const std::string& text) override { lines.push_back(text); }
  void ShowProgress(const std::string&) override {}
  void ClearProgress() override {}
  bool IsTerminal() const override { return false; }
  std::vector<std::string> lines;
};

// The grid the shell test gives qrlhost as --cell 7x5 --colour 255,0,160
// --dotted.
constexpr FilterSettings kGrid = {255, 0, 160, 7, 5, 1};

// Every image file of `in` filtered into `out` (made if need be) as
// `format`, as `qrlhost apply IN -d OUT --format FORMAT -j 2` does. Returns
// the exit status; *lines what the run said.
inline int RunFolder(const std::string& in, const std::string& out, OutputFormat format,
                     std::vector<std::string>* lines) {
  FilterRequest request;
  request.outDir = out;
  request.format = format;
  request.formatGiven = true;
  request.jobs = 2;
  request.quiet = false;
  InputListing listing;
  listing.input = in;
  listing.kind = InputListing::Kind::kFolder;
  for (const std::string& name : FilesIn(in)) listing.files.push_back({name, in + "/" + name});
  PlanRequest wanted;
  wanted.outDir = out;
  wanted.format = format;
  PosixFiles files;
  const FileSystemAnswers answers = {[](const std::string& path) { return path; },
                                     [&files](const std::string& path) { return files.Exists(path); }};
  const Plan plan = MakePlan(wanted, {listing}, answers);
  LinesConsole console;
  Reporter reporter(&console, request, true, plan.jobs.size(), RefusalsOf(plan));
  GridPreparation preparation(kGrid);
  FileCodecs codecs;
  const int status = plan.usageError.empty() ? ExecutePlan(request, plan, &preparation, &codecs, &files, &reporter) : 2;
  *lines = console.lines;
  if (!plan.usageError.empty()) lines->push_back(plan.usageError);
  return status;
}

// An EXIF structure that says only: orientation 6 (the stored picture is
// shown turned a quarter clockwise), as a phone writes a portrait photo.
inline Bytes TurnedExif() {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
}

// A picture with some pixels less than opaque: alpha falling across it,
// clear at the right edge.
inline Image ClearingPicture(int32_t width, int32_t height) {
  Image image = PhotographLike(width, height);
  AddAlphaPlane(&image);
  for (size_t pixel = 0; pixel < image.Pixels(); ++pixel) {
    const int32_t x = static_cast<int32_t>(pixel % width);
    image.alpha[pixel] = static_cast<uint8_t>(255 - 255 * x / (width - 1));
  }
  return image;
}

// The input files the real run takes, made into `folder` by the host's own
// writers: 8-bit RGB and RGBA PNG, a 4:2:0 JPEG stored turned (EXIF
// orientation 6), a lossy and a lossless WebP with alpha, a 4:2:0 AVIF with
// alpha stored turned (its rotation box a quarter turn clockwise). Odd sizes, so
// that no picture is a whole number of blocks or cells. False with why.
inline bool MakeFixtures(const std::string& folder, std::string* why) {
  const auto write = [&](const std::string& name, const Image& image, EncodeOptions options,
                         const Metadata* metadata) {
    Bytes bytes;
    const StageProgress quiet;
    if (!EncodeImage(nullptr, {image, options, Resolution{}, metadata, quiet}, &bytes, nullptr, why)) return false;
    if (!WriteFile(folder + "/" + name, bytes)) *why = "cannot write " + folder + "/" + name;
    return why->empty();
  };
  EncodeOptions png, jpeg, lossy, lossless, avif;
  png.format = OutputFormat::kPng;
  jpeg.format = OutputFormat::kJpeg;
  jpeg.jpegQuality = 88;
  jpeg.jpegSubsampling = ChromaSubsampling::k420;
  lossy.format = lossless.format = OutputFormat::kWebp;
  lossy.jpegSubsampling = ChromaSubsampling::k420;
  lossy.jpegQuality = 80;
  avif.format = OutputFormat::kAvif;
  avif.jpegSubsampling = ChromaSubsampling::k420;
  Metadata turned;
  turned.exif = TurnedExif();
  turned.kinds = kExif;
  Metadata rotated;
  rotated.containerOrientation = 6;
  why->clear();
  return write("photo.png", PhotographLike(97, 61), png, nullptr) &&
         write("fade.png", ClearingPicture(40, 33), png, nullptr) &&
         write("portrait.jpg", PhotographLike(83, 52), jpeg, &turned) &&
         write("lossy.webp", PhotographLike(66, 45), lossy, nullptr) &&
         write("lossless.webp", ClearingPicture(51, 38), lossless, nullptr) &&
         write("rotated.avif", ClearingPicture(45, 29), avif, &rotated);
}

// The picture of a file as the host's own readers give it.
inline bool Picture(const std::string& path, DecodedImage* decoded, std::string* why) {
  Bytes bytes;
  if (!ReadFile(path, &bytes)) {
    *why = path + ": there is no such file";
    return false;
  }
  if (!DecodeImage(nullptr, {bytes.data(), bytes.size(), uint64_t{1} << 28, StageProgress()}, decoded, why)) {
    *why = path + ": " + *why;
    return false;
  }
  return true;
}

// Whether two files hold the same picture, pixel for pixel and alpha for
// alpha; *why says where they first differ.
inline bool SamePixels(const std::string& a, const std::string& b, std::string* why) {
  DecodedImage first, second;
  if (!Picture(a, &first, why) || !Picture(b, &second, why)) return false;
  const Image &x = first.image, &y = second.image;
  if (x.width != y.width || x.height != y.height) {
    *why = a + " is " + SizeText(x.width, x.height) + ", " + b + " " + SizeText(y.width, y.height);
    return false;
  }
  for (size_t pixel = 0; pixel < x.Pixels(); ++pixel) {
    const bool colour = std::equal(&x.bgr[3 * pixel], &x.bgr[3 * pixel + 3], &y.bgr[3 * pixel]);
    if (!colour || x.AlphaAt(pixel) != y.AlphaAt(pixel)) {
      *why = a + " and " + b + " differ first at pixel (" + std::to_string(pixel % x.width) + ", " +
             std::to_string(pixel / x.width) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace real_run
