/*
 * Carries out the run's interfaces with the host's Windows calls. Most methods widen UTF-8 names,
 * pass the call on and hand back its result and reason. Two do more: ForThisThread starts an
 * imaging component and wraps it in a codec, and StartFilter ties a loaded plug-in to the private
 * folder that holds its settings, so that both live and end together.
 */
#include "host/run/platform_win32.h"

#include "host/images/input_file_win32.h"
#include "host/images/wic_win32.h"
#include "host/plugin_link/plugin_folder_win32.h"
#include "host/plugin_link/plugin_loader_win32.h"
#include "host/plugin_link/plugin_paths_win32.h"
#include "host/run/format_codec.h"
#include "host/run/grid_settings_win32.h"
#include "host/run/leftovers_win32.h"
#include "host/run/output_file_win32.h"
#include "host/run/output_folder_win32.h"
#include "host/run/standard_input_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// The format table's codec over the imaging component, reading a file
// whole into memory (host/images/input_file_win32.h).
class WindowsCodec : public FormatCodec {
 public:
  explicit WindowsCodec(std::unique_ptr<WicImaging> imaging) : FormatCodec(std::move(imaging)) {}

  bool Decode(const std::string& path, const DecodeLimits& limits, const StageProgress& progress, DecodedImage* decoded,
              std::string* why) override {
    // The buffer lasts until DecodeBytes returns. If reading fails, the reason is already in *why
    // and *decoded is left alone.
    PixelBytes file;
    if (!ReadInputFile(Widen(path), &file, why)) return false;
    return DecodeBytes(file.data(), file.size(), limits, progress, decoded, why);
  }
};

// FilterProc with the settings in a private folder of its own.
class LoadedPlugin : public Filter {
 public:
  // The settings file is checked after the plug-in has read it: one that
  // went or changed under the run fails the image, never a default grid.
  bool Apply(Image* image, const RowsDone& rowsDone, std::string* why) override {
    // The result is held back until the folder has been checked, so the check runs after a failed
    // filtering too. PluginDesk::FilterOne takes an empty reason to mean that the plug-in found no
    // memory for a row.
    const bool filtered = plugin.FilterImage(image, folder.ansi(), rowsDone);
    return folder.Intact(why) && filtered;
  }
  // Members are destroyed in reverse order, so this one has to stay declared above the plug-in.
  PrivateSettingsFolder folder;
  Plugin plugin;  // unloaded before its folder goes
};

}  // namespace

std::unique_ptr<Codec> WindowsCodecs::ForThisThread(std::string* why) {
  auto imaging = std::make_unique<WicImaging>();
  // Started on the calling thread, so each worker has to make this call itself and keep the codec
  // it gets.
  if (!imaging->Start(why)) return nullptr;
  return std::make_unique<WindowsCodec>(std::move(imaging));
}

// The :: reaches the free function; without it the name would find this member, which takes other
// arguments. The same holds for the other calls written so below.
StepResult WindowsPreparation::ChooseGrid(GridChoice* choice) { return ::ChooseGrid(command_, choice); }

std::unique_ptr<Filter> WindowsPreparation::StartFilter(const FilterSettings& settings, std::string* message) {
  auto loaded = std::make_unique<LoadedPlugin>();
  std::string why;
  // A failure here or in the loading below destroys `loaded` and whatever it holds. This message
  // gets its opening words here; LoadPluginFor writes its own whole.
  if (!loaded->folder.Create(settings, &why)) {
    *message = "cannot hand the settings to the plug-in: " + why;
    return nullptr;
  }
  if (!LoadPluginFor(command_, &loaded->plugin, message)) return nullptr;
  return loaded;
}

void StderrConsole::Line(const std::string& text) { PrintErr(text + "\n"); }
void StderrConsole::ShowProgress(const std::string& text) { ShowProgressLine(text); }
void StderrConsole::ClearProgress() { ClearProgressLine(); }
bool StderrConsole::IsTerminal() const { return StderrIsConsole(); }

std::string WindowsFiles::FullPath(const std::string& name) const { return Narrow(FullPathOf(Widen(name))); }
bool WindowsFiles::Exists(const std::string& path) const { return ::Exists(Widen(path)); }
bool WindowsFiles::SameFile(const std::string& a, const std::string& b) const { return ::SameFile(Widen(a), Widen(b)); }

WriteOutcome WindowsFiles::WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                                       std::string* why) {
  return WriteOutputFile(Widen(path), bytes, overwrite, why);
}

bool WindowsFiles::MakeFolderTree(const std::string& folder, std::string* why) { return ::MakeFolderTree(folder, why); }

bool WindowsFiles::TakesNewFiles(const std::string& folder, std::string* why) { return FolderTakesNewFiles(folder, why); }

void WindowsFiles::RemoveLeftovers(const std::vector<std::string>& outputs) { ::RemoveLeftovers(outputs); }

bool WindowsFiles::ReadStandardInput(std::vector<uint8_t>* bytes, std::string* why) {
  return ReadImageFromStandardInput(bytes, why);
}

bool WindowsFiles::WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why) {
  DWORD error = 0;
  // This call reports a system error code, which is put into words only on failure.
  if (::WriteStandardOutput(bytes, &error)) return true;
  *why = ErrorText(error);
  return false;
}
