/*
 * Sorts a start of the program into command line, dropped files or settings dialog by its
 * arguments alone, builds the command that dropped files stand for, and words two console messages
 * by code page. Disk and console facts come in as parameters.
 */
#include "host/shell/launch.h"

#include <algorithm>

Launch LaunchOf(const std::vector<std::string>& arguments, bool ownConsole,
                const std::function<bool(const std::string& path)>& exists) {
  // Settled first: the next line reads `arguments[0]`, and `all_of` is true of an empty list,
  // which would pass for dropped files.
  if (arguments.empty()) return ownConsole ? Launch::kSettingsDialog : Launch::kCommandLine;
  if (IsVerbName(arguments[0])) return Launch::kCommandLine;
  const bool allNamed = std::all_of(arguments.begin(), arguments.end(), [&exists](const std::string& argument) {
    return !argument.empty() && argument[0] != '-' && exists(argument);
  });
  return allNamed ? Launch::kDroppedFiles : Launch::kCommandLine;
}

Command DroppedFilesCommand(const std::vector<std::string>& paths) {
  Command command;
  command.action = Command::Action::kRun;
  command.verb = Verb::kApply;
  command.filter.inputs = paths;
  command.filter.besideInputs = true;
  command.filter.suffix = kDroppedSuffix;
  command.filter.recursive = true;
  return command;
}

namespace {

bool Japanese(unsigned codePage) { return codePage == 932; }

}  // namespace

std::string ClosingPrompt(unsigned codePage) {
  return Japanese(codePage) ? "何かキーを押すと閉じます。" : "Press any key to close.";
}

std::string SettingsSavedIn(unsigned codePage, const std::string& file) {
  return Japanese(codePage) ? "設定の保存先: " + file : "The settings are saved in " + file;
}
