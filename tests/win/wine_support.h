// Shared helpers of the Windows test programs (run under Wine by CTest).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A fresh, empty folder under %TEMP%, with a trailing backslash.
std::string MakeTestFolder();
// Deletes a folder made by MakeTestFolder and everything in it.
void RemoveTestFolder(const std::string& folder);

// Whole-file helpers; ReadFileBytes returns false when the file cannot be opened.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
// Names of the entries of a folder, "." and ".." left out.
std::vector<std::string> FolderEntries(const std::string& folder);

// The folder of this test program, with a trailing backslash.
std::string ProgramFolder();
// Loads the plug-in the way a host does: WZ_QRL.dll beside the test program.
HMODULE LoadPlugin();

// Runs xdotool in the test's X server with the given arguments, e.g.
// "mousemove 100 200 mousedown 1". With wait false it returns at once and
// the events arrive while the caller goes on (for instance into a modal
// dialog's tracking loop). Returns false when xdotool could not be started
// or (when waiting) failed.
bool XdoTool(const std::string& arguments, bool wait = true);

// Runs xdotool in the test's X server (WZ_DISPLAY) and waits until it has
// finished. Wine starts Unix programs without giving back a process handle to
// wait on, so the command leaves a marker file with its exit code behind,
// which this polls for. Arguments are handed to a POSIX shell: quote them the
// shell's way (single quotes). Returns true when xdotool ended with code 0
// within `timeoutMs`.
bool XdoToolAndWait(const std::string& arguments, unsigned timeoutMs = 20000);

// The display depth that this run's X server was started with (24 or 16),
// from WZ_SCREEN_DEPTH.
int ScreenDepth();

// Saves the window's area of the screen as out/screens/NAME-dDEPTH.png.
// Returns false when the folder is not set or the picture cannot be written.
bool SaveWindowPicture(HWND window, const std::string& name);

// Lets the window system deliver what is queued (paints, input) for about
// `milliseconds`, dispatching this thread's messages.
void PumpMessages(DWORD milliseconds);
