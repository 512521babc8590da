// The folder strings qrlhost hands the plug-in: the user's settings folder
// for `options`, and for `apply` a private folder holding the merged
// settings, which the plug-in reads and nobody else sees.
#pragma once

#include <string>

#include "settings/settings.h"

// `folder` as the plug-in takes it: in the system's ANSI code page, with a
// separator after its last whole character. A name with no form in that code
// page is replaced by the folder's short (8.3) name; when it has none, or
// the result is longer than the plug-in's path buffer allows, this fails
// and *why says so.
bool PluginFolderString(const std::wstring& folder, std::string* ansi, std::string* why);

// Removes every private settings folder still there, and makes no more;
// for Ctrl+C.
void RemovePrivateSettingsFolders();

// A new folder under the user's temporary folder holding wz_qrl.dat with
// `settings` (named after the run, its lease held: host/system/leftovers.h);
// removed with its file when this goes.
class PrivateSettingsFolder {
 public:
  PrivateSettingsFolder() = default;
  PrivateSettingsFolder(const PrivateSettingsFolder&) = delete;
  PrivateSettingsFolder& operator=(const PrivateSettingsFolder&) = delete;
  ~PrivateSettingsFolder();
  bool Create(const FilterSettings& settings, std::string* why);
  const std::string& ansi() const { return ansi_; }
  // Whether the settings file is still there as it was written; false with
  // *why saying what became of it. Checked after each image the plug-in
  // filtered, which read it.
  bool Intact(std::string* why) const;

 private:
  bool WriteHeld(std::string* why);
  std::wstring folder_;
  std::string ansi_;
  uint8_t bytes_[kSettingsFileSize] = {};
};
