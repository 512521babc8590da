// The steps one image goes through, the same for one image and for many:
// what can be refused before decoding, decoding and readying the pixels,
// encoding, writing. Each says what happened and prints nothing; the
// reporter (host/run/report.h) tells the user.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/command_line.h"
#include "host/images/decoded_image.h"
#include "host/run/codec.h"
#include "host/run/file_system.h"

// How a step, or a whole image, ended.
// kSkipped: an existing output left as it was (no -y), which fails the run;
// kAlreadyThere: the same under -n, where it counts as done.
enum class Outcome { kWritten, kFailed, kSkipped, kAlreadyThere };

struct StepResult {
  StepResult() = default;
  StepResult(Outcome ended, std::string words) : outcome(ended), message(std::move(words)) {}
  Outcome outcome = Outcome::kWritten;  // kWritten for a step: go on
  std::string message;                  // otherwise: the whole line, naming the file
  // kFailed because this build does not read the input's format: the
  // format's title ("HEIC"), which the summary counts.
  std::string notRead;
  bool ok() const { return outcome == Outcome::kWritten; }
};

StepResult Failed(const std::string& message);

// A word about an image that is no failure.
struct Note {
  enum class Kind { kWarning, kNote };
  Kind kind;
  std::string text;
};

// One image's way through: where it comes from (empty for the built-in
// picture) and where it goes, as the user named them and as full paths, or
// standard input and output ("-"), which messages call so.
struct Job {
  std::string inputName;
  std::string input;
  std::string outputName;
  std::string output;
  OutputFormat format = OutputFormat::kPng;
  bool standardInput = false;
  bool standardOutput = false;
};

Job JobFor(const FileSystem& files, const std::string& inputName, const std::string& outputName, OutputFormat format);

// The output that is the input itself (failed), or that exists without -y
// (skipped, or already there under -n).
StepResult CheckOutput(const FileSystem& files, const FilterRequest& request, const Job& job);

// Decodes the input and readies it for the plug-in: the words about frames
// and depth, the picture turned upright by its EXIF orientation (unless
// --keep-orientation), a picture larger than the output's format holds
// refused, and the alpha that the output's format cannot keep. `progress`
// hears how far the reading has got.
StepResult Decode(Codec* codec, FileSystem* files, const FilterRequest& request, const Job& job,
                  const StageProgress& progress, DecodedImage* decoded, std::vector<Note>* notes);

// The built-in picture of `demo`, as a decoded image.
DecodedImage DemoPicture();

// Encodes the output; says what of the metadata will not arrive.
// `progress` hears how far the writing has got.
StepResult Encode(Codec* codec, const FilterRequest& request, const Job& job, const DecodedImage& decoded,
                  const StageProgress& progress, std::vector<uint8_t>* bytes, std::vector<Note>* notes);

// Puts the encoded bytes under the output's name, never over a file that -y
// did not allow.
StepResult Write(FileSystem* files, const FilterRequest& request, const Job& job, const std::vector<uint8_t>& bytes);

// "wrote out.png (1920 × 1080, png)".
std::string WrittenText(const Job& job, int32_t width, int32_t height);
