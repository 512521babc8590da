/*
 * Takes one picture through the plug-in and into an output file. RunApply and RunDemo run the same
 * chain: check the output path, merge the settings, start the plug-in and the imaging component,
 * obtain the pixels, filter them in place, then encode and write. The chain stops at the first
 * step that fails; that step has already printed its reason, so the callers only turn it into the
 * exit status. The demo differs in making its picture instead of decoding one, and it has no
 * metadata to pass on.
 */
#include "host/filter_run_win32.h"

#include <windows.h>

#include "host/files_win32.h"
#include "host/output_file_win32.h"
#include "host/plugin_folder_win32.h"
#include "host/plugin_win32.h"
#include "host/progress.h"
#include "host/text_win32.h"
#include "host/wic_win32.h"

namespace {

// Returns the exit status 1, which would read as true in a bool function; those callers therefore
// write "return Fail(...), false". Unlike warnings and notes, failures are printed even with -q.
int Fail(const std::string& message) {
  PrintErr("qrlhost: " + message + "\n");
  return 1;
}

void Warn(const FilterRequest& request, const std::string& message) {
  if (!request.quiet) PrintErr("qrlhost: warning: " + message + "\n");
}

void Note(const FilterRequest& request, const std::string& message) {
  if (!request.quiet) PrintErr("qrlhost: note: " + message + "\n");
}

// The settings the plug-in gets, from the flags and the two files.
bool MergedSettings(const Command& command, FilterSettings* settings) {
  const FilterRequest& request = command.filter;
  std::vector<uint8_t> chosen, stored;
  DWORD error = 0;
  // A settings file named by the user must be readable, or the run ends here.
  if (!request.settingsFile.empty() &&
      !ReadFileStart(Widen(request.settingsFile), kSettingsFileSize, &chosen, &error)) {
    Fail("cannot read the settings file " + request.settingsFile + ": " + ErrorText(error));
    return false;
  }
  const std::wstring folder = SettingsFolderFor(command);
  // The folder has to exist even when a settings file was named, since the stored settings are
  // looked for there in either case.
  if (!IsFolder(folder)) {
    Fail("the settings folder " + Narrow(folder) + " cannot be used: there is no such folder");
    return false;
  }
  // No stored file is no failure: MergeSettings gets null in its place and the run goes on.
  const bool haveStored = ReadFileStart(folder + L"\\" + Widen(kSettingsFileName), kSettingsFileSize, &stored, &error);
  *settings = MergeSettings(request.grid, request.settingsFile.empty() ? nullptr : &chosen,
                            haveStored ? &stored : nullptr);
  return true;
}

// One image's way through: where it comes from (empty for the built-in
// picture) and where it goes, as the user named them and as full paths.
struct Job {
  std::string inputName;
  std::wstring input;
  std::string outputName;
  std::wstring output;
};

// Everything that can be refused before any pixel is decoded.
bool CheckOutput(const FilterRequest& request, const Job& job) {
  // Comes before the overwrite test and ignores -y, so that -y cannot replace the input with its
  // own result. The demo's empty input skips it.
  if (!job.input.empty() && SameFile(job.input, job.output)) {
    Fail("will not write " + job.outputName + ": it is the input file itself");
    return false;
  }
  if (!request.overwrite && Exists(job.output)) {
    Fail("will not overwrite " + job.outputName + " (use -y)");
    return false;
  }
  return true;
}

// Changes the image in place; on false the reason is already printed.
bool Filter(const Plugin& plugin, const FilterRequest& request, const FilterSettings& settings, Image* image,
            const std::string& name) {
  // Has to live until FilterImage returns, because the plug-in is given this folder's path to find
  // its settings.
  PrivateSettingsFolder folder;
  std::string why;
  if (!folder.Create(settings, &why)) return Fail("cannot hand the settings to the plug-in: " + why), false;
  // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than a signed 32-bit product
  // can hold.
  const uint64_t pixels = static_cast<uint64_t>(image->width) * image->height;
  const bool show = ShouldShowProgress(request.quiet, request.progress, StderrIsConsole(), pixels);
  const int32_t height = image->height;
  const Plugin::RowsDone rowsDone = [&](int32_t rows) {
    if (show && IsProgressStep(rows, height)) ShowProgressLine(ProgressText(name, rows, height));
  };
  // With progress off the plug-in wrapper gets an empty callback instead of one that does nothing
  // on each call.
  const bool ok = plugin.FilterImage(image, folder.ansi(), show ? rowsDone : Plugin::RowsDone());
  // Cleared before the failure message below, so that the message does not run into the progress
  // line.
  if (show) ClearProgressLine();
  if (!ok) Fail("the plug-in found no memory for a row of " + name);
  return ok;
}

// Decodes the input and readies it for the plug-in: the words about frames
// and depth, and the alpha that the output's format cannot keep.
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
  // A background the user chose is applied whatever the output format, even one that keeps alpha.
  // White is the fallback only when the format drops alpha and the picture really has some, and
  // only then is there a warning.
  if (request.background) {
    CompositeOnto(&image, *request.background);
  } else if (!FormatKeepsAlpha(request.format) && HasTransparency(image)) {
    CompositeOnto(&image, Rgb{255, 255, 255});
    Warn(request, std::string("a ") + FormatTitle(request.format) + " file keeps no transparency: " + job.outputName +
                      " is laid over white (choose the colour with --background)");
  }
  return true;
}

// Encodes and writes the output; says what of the metadata did not arrive.
bool Save(const Imaging& imaging, const FilterRequest& request, const Image& image, const Job& job, double dpiX,
          double dpiY, const Metadata* metadata) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!EncodeImage(imaging, image, request.format, request.quality, dpiX, dpiY, metadata, &bytes, &why)) {
    return Fail("cannot write " + job.outputName + ": " + why), false;
  }
  // Null with --strip and for the demo: nothing was meant to be kept, so nothing is reported lost.
  if (metadata && metadata->kinds) {
    // The encoded bytes are scanned afresh, so the warning rests on what is in the file rather
    // than on what the encoder was handed.
    const unsigned kept = ScanContainer(bytes.data(), bytes.size()).metadata.kinds;
    // Kinds are bits: 0b111 wanted and 0b010 kept leave 0b101 lost. Below, lost & (lost - 1)
    // removes the lowest set bit: 0b101 gives 0b100, so "them"; a single 0b100 gives 0, so "it".
    if (const unsigned lost = metadata->kinds & ~kept) {
      Warn(request, job.outputName + ": not kept: " + DescribeMetadataKinds(lost) + " (a " + FormatTitle(request.format) +
                        " file written on this system has no room for " + (lost & (lost - 1) ? "them" : "it") +
                        "; --strip drops metadata without this warning)");
    }
  }
  // CheckOutput has already looked for an existing file, but one can appear while the image is
  // decoded and filtered, so kExists is still possible here.
  switch (WriteOutputFile(job.output, bytes, request.overwrite, &why)) {
    case WriteOutcome::kWritten: break;
    case WriteOutcome::kExists: return Fail("will not overwrite " + job.outputName + " (use -y)"), false;
    case WriteOutcome::kFailed: return Fail("cannot write " + job.outputName + ": " + why), false;
  }
  if (!request.quiet) {
    PrintErr("qrlhost: wrote " + job.outputName + " (" + std::to_string(image.width) + " \xC3\x97 " +
             std::to_string(image.height) + ", " + FormatName(request.format) + ")\n");
  }
  return true;
}

// What a run loads once: the plug-in, and the imaging component for this
// thread (a thread that decodes or encodes starts its own Imaging).
struct Session {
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

// An empty input name stays an empty path instead of being resolved, because CheckOutput tells the
// built-in picture by it.
Job JobFor(const std::string& inputName, const std::string& outputName) {
  return {inputName, inputName.empty() ? std::wstring() : FullPathOf(Widen(inputName)), outputName,
          FullPathOf(Widen(outputName))};
}

}  // namespace

std::wstring SettingsFolderFor(const Command& command) {
  return command.dir.empty() ? ProgramFolder() : FullPathOf(Widen(command.dir));
}

// The DLL's name is appended without a separator, so ProgramFolder has to end with one.
std::wstring PluginPathFor(const Command& command) {
  return command.dll.empty() ? ProgramFolder() + L"WZ_QRL.dll" : FullPathOf(Widen(command.dll));
}

int RunApply(const Command& command) {
  const FilterRequest& request = command.filter;
  // Takes the first input only, and needs the list to hold at least one: front() on an empty
  // vector is undefined.
  const Job job = JobFor(request.inputs.front(), request.output);
  // The cheap refusals come first, before the plug-in is loaded or a large image decoded.
  if (!CheckOutput(request, job)) return 1;
  FilterSettings settings;
  if (!MergedSettings(command, &settings)) return 1;
  Session session;
  if (!Start(command, &session)) return 1;
  DecodedImage decoded;
  if (!Load(session.imaging, request, job, &decoded)) return 1;
  if (!Filter(session.plugin, request, settings, &decoded.image, job.inputName)) return 1;
  // Points into decoded, which therefore has to outlive the call to Save.
  const Metadata* metadata = request.strip ? nullptr : &decoded.container.metadata;
  return Save(session.imaging, request, decoded.image, job, decoded.dpiX, decoded.dpiY, metadata) ? 0 : 1;
}

int RunDemo(const Command& command) {
  const FilterRequest& request = command.filter;
  const Job job = JobFor("", request.output);
  if (!CheckOutput(request, job)) return 1;
  FilterSettings settings;
  if (!MergedSettings(command, &settings)) return 1;
  Session session;
  if (!Start(command, &session)) return 1;
  Image image = GradientPicture();
  if (!Filter(session.plugin, request, settings, &image, "demo")) return 1;
  // The generated picture has no resolution of its own, so 96 dpi is given for both axes.
  return Save(session.imaging, request, image, job, 96, 96, nullptr) ? 0 : 1;
}
