// The steps one image file goes through, shared by the single-image form of
// `apply` and by batches: what can be refused before decoding, decoding and
// readying the pixels, encoding, writing. Each step that fails prints its
// one line, naming the file and saying why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/images/wic_win32.h"

// How one input ended.
enum class Outcome { kWritten, kFailed, kSkipped };

// One image's way through: where it comes from (empty for the built-in
// picture) and where it goes, as the user named them and as full paths.
struct Job {
  std::string inputName;
  std::wstring input;
  std::string outputName;
  std::wstring output;
  OutputFormat format = OutputFormat::kPng;
};

Job JobFor(const std::string& inputName, const std::string& outputName, OutputFormat format);

// "qrlhost: MESSAGE" on stderr; returns 1, the exit status of a failure.
int Fail(const std::string& message);
void Warn(const FilterRequest& request, const std::string& message);

// The settings the plug-in gets, from the flags and the two files.
bool MergedSettings(const Command& command, FilterSettings* settings);

// Everything that can be refused before any pixel is decoded: the output
// that is the input itself (kFailed) or that exists without -y (kSkipped).
// kWritten means: go on.
Outcome CheckOutput(const FilterRequest& request, const Job& job);

// Decodes the input and readies it for the plug-in: the words about frames
// and depth, and the alpha that the output's format cannot keep.
bool Load(const Imaging& imaging, const FilterRequest& request, const Job& job, DecodedImage* decoded);

// Encodes the output; says what of the metadata will not arrive.
bool Encode(const Imaging& imaging, const FilterRequest& request, const Job& job, const Image& image,
            const Resolution& resolution, const Metadata* metadata, std::vector<uint8_t>* bytes);

// Puts the encoded bytes under the output's name, never over a file that -y
// did not allow.
Outcome Write(const FilterRequest& request, const Job& job, const std::vector<uint8_t>& bytes);

// "wrote out.png (1920 × 1080, png)".
std::string WrittenText(const Job& job, int32_t width, int32_t height);
