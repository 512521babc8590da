// How qrlhost was started when its command line names no verb: Explorer
// starts it with the files dropped on it (or sent to it) and nothing else,
// and a double-click with nothing at all, each in a console window made for
// it that closes when it ends. Nothing here asks the system anything.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/cli/command_line.h"

enum class Launch {
  kCommandLine,     // parsed as typed: a verb, help, or the usage error of none
  kDroppedFiles,    // every argument an existing file or folder: apply beside each
  kSettingsDialog,  // nothing given, in a console of its own: a double-click
};

// `exists` tells whether a path names a file or a folder. A verb, help or
// an option anywhere keeps the command line as typed, and so does a name
// that does not exist: its usage error stays what it is.
Launch LaunchOf(const std::vector<std::string>& arguments, bool ownConsole,
                const std::function<bool(const std::string& path)>& exists);

// The suffix of the outputs written beside dropped files.
constexpr char kDroppedSuffix[] = "-grid";

// `apply` of the dropped paths with the saved settings: each output beside
// its input under the suffix, folders walked with their sub-folders, an
// existing output kept.
Command DroppedFilesCommand(const std::vector<std::string>& paths);

// The name of the Send To shortcut: the filter's menu title.
constexpr char kSendToName[] = "ルメカ";

// The last line of a console window qrlhost has to itself, and the line
// that says where the settings dialog saves, in the language of the
// system's code page (932: Japanese; any other: English).
std::string ClosingPrompt(unsigned codePage);
std::string SettingsSavedIn(unsigned codePage, const std::string& file);
