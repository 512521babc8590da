/*
 * Takes one picture from its input name to its written output, and holds the steps that do so.
 * RunApply refuses an unusable output and merges the settings before it loads the plug-in and
 * starts imaging, so a run that cannot succeed ends before the slow work. It then decodes, filters
 * the pixels in place, encodes them in memory and writes the bytes; RunDemo does the same with a
 * generated picture. A step that fails prints its own message, so callers just return a status and
 * must not report it again. With an output folder given, RunApply hands the whole command to
 * RunBatch instead.
 */
#include "host/run/filter_run_win32.h"

#include <windows.h>

#include "host/run/batch.h"
#include "host/run/batch_win32.h"
#include "host/run/files_win32.h"
#include "host/run/filter_steps_win32.h"
#include "host/run/output_file_win32.h"
#include "host/plugin_link/plugin_folder_win32.h"
#include "host/plugin_link/plugin_loader_win32.h"
#include "host/cli/progress.h"
#include "host/cli/text_win32.h"
#include "host/images/wic_win32.h"

namespace {

void Note(const FilterRequest& request, const std::string& message) {
  if (!request.quiet) PrintErr("qrlhost: note: " + message + "\n");
}

bool Filter(const Plugin& plugin, const FilterRequest& request, const FilterSettings& settings, Image* image,
            const std::string& name) {
  // Must stay alive until FilterImage returns, since the plug-in is given this folder's path.
  PrivateSettingsFolder folder;
  std::string why;
  if (!folder.Create(settings, &why)) return Fail("cannot hand the settings to the plug-in: " + why), false;
  // Widened before multiplying: 65536 by 65536 is 2^32, which 32 bits cannot hold.
  const uint64_t pixels = static_cast<uint64_t>(image->width) * image->height;
  const bool show = ShouldShowProgress(request.quiet, request.progress, StderrIsConsole(), pixels);
  const int32_t height = image->height;
  const Plugin::RowsDone rowsDone = [&](int32_t rows) {
    if (show && IsProgressStep(rows, height)) ShowProgressLine(ProgressText(name, rows, height));
  };
  const bool ok = plugin.FilterImage(image, folder.ansi(), show ? rowsDone : Plugin::RowsDone());
  // Cleared before any failure message, so that the message does not land on the progress line.
  if (show) ClearProgressLine();
  if (!ok) Fail("the plug-in found no memory for a row of " + name);
  return ok;
}

// The single-image form's ending: encode, write and say so.
bool Save(const Imaging& imaging, const FilterRequest& request, const Image& image, const Job& job,
          const Resolution& resolution, const Metadata* metadata) {
  std::vector<uint8_t> bytes;
  if (!Encode(imaging, request, job, image, resolution, metadata, &bytes)) return false;
  // kSkipped ends the run as a failure too: a file that was not written must not be announced as
  // written.
  if (Write(request, job, bytes) != Outcome::kWritten) return false;
  if (!request.quiet) PrintErr("qrlhost: " + WrittenText(job, image.width, image.height) + "\n");
  return true;
}

// What a run loads once: the plug-in, and the imaging component for this
// thread (a thread that decodes or encodes starts its own Imaging).
struct Session {
  // Members are destroyed in reverse order, so imaging goes before the plug-in.
  Plugin plugin;
  Imaging imaging;
};

bool Start(const Command& command, Session* session) {
  std::string why;
  const std::wstring dll = PluginPathFor(command);
  if (!session->plugin.Load(dll, &why)) return Fail("cannot load the plug-in " + Narrow(dll) + ": " + why), false;
  if (!session->imaging.Start(&why)) return Fail(why), false;
  return true;
}

// The one file that the INPUT of the single-image form names; a pattern is
// expanded here too, as the Windows shell does not. Nothing, after its
// message, when it names a folder or several files (*status 2) or no file
// at all (*status 1).
std::optional<FoundInput> SingleInput(const std::string& input, int* status) {
  // Returns std::nullopt itself, so that a caller can set the status, print and leave in one
  // return statement.
  const auto usage = [&](const std::string& message) {
    PrintErr("qrlhost: " + message + "\nsee 'qrlhost help apply'\n");
    *status = 2;
    return std::nullopt;
  };
  // Caught before ExpandInput, which would accept a folder and give the images in it.
  if (!HasWildcard(input) && IsFolder(Widen(input))) {
    return usage(input + " is a folder: to filter the images in it, give the output folder with -d DIR");
  }
  std::vector<FoundInput> found;
  std::string why;
  if (!ExpandInput(input, &found, &why)) {
    *status = Fail(why);
    return std::nullopt;
  }
  if (found.size() > 1) {
    return usage(input + " matches " + std::to_string(found.size()) + " files and -o takes one; use -d DIR");
  }
  // ExpandInput fails rather than give an empty list, so exactly one file is left here.
  return found.front();
}

}  // namespace

// Keeps the user's spelling for messages and the full paths for file access. An empty inputName
// leaves the input path empty, which CheckOutput takes as having no input to compare with.
Job JobFor(const std::string& inputName, const std::string& outputName, OutputFormat format) {
  return {inputName, inputName.empty() ? std::wstring() : FullPathOf(Widen(inputName)), outputName,
          FullPathOf(Widen(outputName)), format};
}

// Prints even under --quiet, unlike Warn and Note. The result serves as an exit status; functions
// returning bool discard it with a comma, as in "return Fail(...), false".
int Fail(const std::string& message) {
  PrintErr("qrlhost: " + message + "\n");
  return 1;
}

void Warn(const FilterRequest& request, const std::string& message) {
  if (!request.quiet) PrintErr("qrlhost: warning: " + message + "\n");
}

// Gathers the grid from the command line, the settings file the user named and the one stored in
// the settings folder. *settings is set only on success.
bool MergedSettings(const Command& command, FilterSettings* settings) {
  const FilterRequest& request = command.filter;
  std::vector<uint8_t> chosen, stored;
  DWORD error = 0;
  if (!request.settingsFile.empty() &&
      !ReadFileStart(Widen(request.settingsFile), kSettingsFileSize, &chosen, &error)) {
    Fail("cannot read the settings file " + request.settingsFile + ": " + ErrorText(error));
    return false;
  }
  const std::wstring folder = SettingsFolderFor(command);
  if (!IsFolder(folder)) {
    Fail("the settings folder " + Narrow(folder) + " cannot be used: there is no such folder");
    return false;
  }
  // A stored file that cannot be read is no error: MergeSettings gets null for it. The file named
  // by the user, by contrast, must be readable.
  const bool haveStored = ReadFileStart(folder + L"\\" + Widen(kSettingsFileName), kSettingsFileSize, &stored, &error);
  *settings = MergeSettings(request.grid, request.settingsFile.empty() ? nullptr : &chosen,
                            haveStored ? &stored : nullptr);
  return true;
}

// Here kWritten only means that the job may go on; nothing has been written yet.
Outcome CheckOutput(const FilterRequest& request, const Job& job) {
  // Tested before the overwrite rule, so that -y cannot make a run replace its own input.
  if (!job.input.empty() && SameFile(job.input, job.output)) {
    Fail("will not write " + job.outputName + ": it is the input file itself");
    return Outcome::kFailed;
  }
  if (!request.overwrite && Exists(job.output)) {
    Fail("will not overwrite " + job.outputName + " (use -y)");
    return Outcome::kSkipped;
  }
  return Outcome::kWritten;
}

bool Load(const Imaging& imaging, const FilterRequest& request, const Job& job, DecodedImage* decoded) {
  std::string why;
  if (!DecodeImageFile(imaging, job.input, request.maxPixels, decoded, &why)) {
    return Fail("cannot read " + job.inputName + ": " + why), false;
  }
  if (decoded->frames > 1) {
    Warn(request, job.inputName + " has " + std::to_string(decoded->frames) + " frames; only the first is filtered");
  }
  if (decoded->container.bitsPerChannel > 8) {
    Note(request, job.inputName + " has " + std::to_string(decoded->container.bitsPerChannel) +
                      " bits per channel; the plug-in works on 8, and so does the output");
  }
  Image& image = decoded->image;
  // A given background is applied whatever the format. Without one, white is used only when
  // transparency would be lost, so a transparent picture bound for a format that keeps alpha
  // passes unchanged. This happens before filtering, so the plug-in works on the laid-over pixels.
  if (request.background) {
    CompositeOnto(&image, *request.background);
  } else if (!FormatKeepsAlpha(job.format) && HasTransparency(image)) {
    CompositeOnto(&image, Rgb{255, 255, 255});
    Warn(request, std::string("a ") + FormatTitle(job.format) + " file keeps no transparency: " + job.outputName +
                      " is laid over white (choose the colour with --background)");
  }
  return true;
}

bool Encode(const Imaging& imaging, const FilterRequest& request, const Job& job, const Image& image,
            const Resolution& resolution, const Metadata* metadata, std::vector<uint8_t>* bytes) {
  std::string why;
  // A copy, because the format belongs to the job and the request is shared and const.
  EncodeOptions options = request.encode;
  options.format = job.format;
  if (!EncodeImage(imaging, image, options, resolution, metadata, bytes, &why)) {
    return Fail("cannot write " + job.outputName + ": " + why), false;
  }
  if (job.format == OutputFormat::kTiff) ClearTiffPadding(bytes);
  if (metadata && metadata->kinds) {
    // The finished bytes are scanned to learn which metadata really arrived in the output.
    const unsigned kept = ScanContainer(bytes->data(), bytes->size()).metadata.kinds;
    // A kind that is missing altogether is not also reported as cut. With kinds 0b111, partial
    // 0b110 and kept 0b011, lost is 0b100 and cut is 0b010.
    const unsigned lost = metadata->kinds & ~kept, cut = metadata->partial & kept;
    std::string what;
    if (lost) {
      // Clearing the lowest set bit leaves something only when several kinds are lost: 0b100 gives
      // 0 and "it", 0b110 gives 0b100 and "them".
      what = DescribeMetadataKinds(lost) + " (a " + FormatTitle(job.format) + " file written on this system has no room for " +
             (lost & (lost - 1) ? "them" : "it") + ")";
    }
    if (cut) {
      what += (lost ? "; part of the " : "part of the ") + DescribeMetadataKinds(cut) + " (qrlhost carries at most " +
              std::to_string(kMaxCarriedPieces) + " pieces and " + std::to_string(kMaxCarriedBytes >> 20) + " MiB of each)";
    }
    // Lost metadata only earns a warning; the image is still written.
    if (!what.empty()) {
      Warn(request, "not kept in " + job.outputName + ": " + what + "; --strip drops metadata without this warning");
    }
  }
  return true;
}

Outcome Write(const FilterRequest& request, const Job& job, const std::vector<uint8_t>& bytes) {
  std::string why;
  switch (WriteOutputFile(job.output, bytes, request.overwrite, &why)) {
    case WriteOutcome::kWritten: return Outcome::kWritten;
    // Reached when the file appeared after CheckOutput looked, as decoding and filtering lie
    // between the two.
    case WriteOutcome::kExists: Fail("will not overwrite " + job.outputName + " (use -y)"); return Outcome::kSkipped;
    case WriteOutcome::kFailed: break;
  }
  Fail("cannot write " + job.outputName + ": " + why);
  return Outcome::kFailed;
}

// The two escaped bytes are the multiplication sign in UTF-8. The space after them also ends the
// hex escape, which would take in a following hex digit.
std::string WrittenText(const Job& job, int32_t width, int32_t height) {
  return "wrote " + job.outputName + " (" + std::to_string(width) + " \xC3\x97 " + std::to_string(height) + ", " +
         FormatName(job.format) + ")";
}

std::wstring SettingsFolderFor(const Command& command) {
  return command.dir.empty() ? ProgramFolder() : FullPathOf(Widen(command.dir));
}

// The default name is joined without a separator, so it relies on ProgramFolder's result ending in
// one.
std::wstring PluginPathFor(const Command& command) {
  return command.dll.empty() ? ProgramFolder() + L"WZ_QRL.dll" : FullPathOf(Widen(command.dll));
}

int RunApply(const Command& command) {
  if (!command.filter.outDir.empty()) return RunBatch(command);
  const FilterRequest& request = command.filter;
  int status = 0;
  // Needs at least one input in the request, as front() on an empty list is undefined.
  const std::optional<FoundInput> input = SingleInput(request.inputs.front(), &status);
  if (!input) return status;
  const Job job = JobFor(input->name, request.output, request.format);
  if (CheckOutput(request, job) != Outcome::kWritten) return 1;
  FilterSettings settings;
  if (!MergedSettings(command, &settings)) return 1;
  Session session;
  if (!Start(command, &session)) return 1;
  DecodedImage decoded;
  if (!Load(session.imaging, request, job, &decoded)) return 1;
  if (!Filter(session.plugin, request, settings, &decoded.image, job.inputName)) return 1;
  // Points into decoded, which must therefore outlive Save; null makes Encode carry no metadata
  // and skip its check for losses.
  const Metadata* metadata = request.strip ? nullptr : &decoded.container.metadata;
  return Save(session.imaging, request, decoded.image, job, decoded.resolution, metadata) ? 0 : 1;
}

int RunDemo(const Command& command) {
  const FilterRequest& request = command.filter;
  const Job job = JobFor("", request.output, request.format);
  if (CheckOutput(request, job) != Outcome::kWritten) return 1;
  FilterSettings settings;
  if (!MergedSettings(command, &settings)) return 1;
  Session session;
  if (!Start(command, &session)) return 1;
  Image image = GradientPicture();
  // The job has no input name, so "demo" stands in for it in progress and messages.
  if (!Filter(session.plugin, request, settings, &image, "demo")) return 1;
  return Save(session.imaging, request, image, job, Resolution{}, nullptr) ? 0 : 1;
}
