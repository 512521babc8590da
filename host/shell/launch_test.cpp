/*
 * Checks how a start is classified, how the Send To verbs parse, and which language the console
 * messages take. The existence check is a lookup in a fixed set and the code page a plain number,
 * so no case depends on the disk or the system's language.
 */
#include "host/shell/launch.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Launch, DroppedFilesOnlyWhenEveryArgumentNamesOne) {
  // "apply" is in the set on purpose: the verb must win even though a file of that name exists.
  const std::set<std::string> onDisk = {"C:\\p\\a.jpg", "C:\\p\\b c.png", "C:\\p\\folder", "apply", "notes.txt"};
  const auto exists = [&onDisk](const std::string& path) { return onDisk.count(path) > 0; };
  // `ownConsole` decides only when there are no arguments: the last two rows differ in nothing
  // else, and the row typed in a console still counts as dropped files.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool ownConsole;
    Launch launch;
  } cases[] = {
      {"one dropped file", {"C:\\p\\a.jpg"}, true, Launch::kDroppedFiles},
      {"files and a folder, typed in a console", {"C:\\p\\a.jpg", "C:\\p\\b c.png", "C:\\p\\folder"}, false,
       Launch::kDroppedFiles},
      {"any file, whatever its kind: the run says what it cannot read", {"notes.txt"}, true, Launch::kDroppedFiles},
      {"one name that does not exist keeps the usage error", {"C:\\p\\a.jpg", "C:\\p\\gone.png"}, true,
       Launch::kCommandLine},
      {"an option among them", {"C:\\p\\a.jpg", "-y"}, true, Launch::kCommandLine},
      {"standard input", {"-"}, true, Launch::kCommandLine},
      {"an empty argument", {"C:\\p\\a.jpg", ""}, true, Launch::kCommandLine},
      {"a verb wins over a file of its name", {"apply"}, true, Launch::kCommandLine},
      {"help", {"help"}, true, Launch::kCommandLine},
      {"install-sendto", {"install-sendto"}, true, Launch::kCommandLine},
      {"a double-click", {}, true, Launch::kSettingsDialog},
      {"nothing, typed in a console", {}, false, Launch::kCommandLine},
  };
  for (const auto& c : cases) EXPECT_EQ(LaunchOf(c.arguments, c.ownConsole, exists), c.launch) << c.name;
}

TEST(Launch, TheSendToVerbsTakeNoArgument) {
  EXPECT_EQ(ParseCommandLine({"install-sendto"}).verb, Verb::kInstallSendTo);
  EXPECT_EQ(ParseCommandLine({"uninstall-sendto"}).action, Command::Action::kRun);
  // The extra argument must end in a usage error that names the verb, not be passed over.
  const Command extra = ParseCommandLine({"install-sendto", "C:\\p\\a.jpg"});
  EXPECT_EQ(extra.action, Command::Action::kUsageError);
  EXPECT_NE(extra.text.find("install-sendto takes no argument"), std::string::npos) << extra.text;
  EXPECT_NE(ParseCommandLine({"help", "uninstall-sendto"}).text.find("Usage: qrlhost uninstall-sendto"),
            std::string::npos);
}

TEST(Launch, TheWordsForAConsoleOfItsOwnFollowTheCodePage) {
  EXPECT_EQ(ClosingPrompt(932), "何かキーを押すと閉じます。");
  EXPECT_EQ(SettingsSavedIn(932, "C:\\q\\wz_qrl.dat"), "設定の保存先: C:\\q\\wz_qrl.dat");
  // 936 is another East Asian code page, so it shows that Japanese hangs on 932 itself and not on
  // a range around it.
  for (const unsigned page : {1252u, 65001u, 936u}) {
    EXPECT_EQ(ClosingPrompt(page), "Press any key to close.") << page;
    EXPECT_EQ(SettingsSavedIn(page, "C:\\q\\wz_qrl.dat"), "The settings are saved in C:\\q\\wz_qrl.dat") << page;
  }
}

}  // namespace
