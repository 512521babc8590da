// Shared helpers of the Windows test programs (run under Wine by CTest).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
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
// FolderEntries in ascending order, for comparing with a list.
std::vector<std::string> SortedFolderEntries(const std::string& folder);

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

// Runs a POSIX shell script on the Unix side (for instance chattr, which no
// Windows call can do) and waits until it has finished, through a marker file
// as XdoToolAndWait does. The script is UTF-8. Returns true when it ended with
// code 0 within `timeoutMs`.
bool UnixShellAndWait(const std::string& script, unsigned timeoutMs = 20000);

// The display depth that this run's X server was started with (24 or 16),
// from WZ_SCREEN_DEPTH.
int ScreenDepth();

// Saves the window's area of the screen as out/screens/NAME-dDEPTH.png.
// Returns false when the folder is not set or the picture cannot be written.
bool SaveWindowPicture(HWND window, const std::string& name);

// Lets the window system deliver what is queued (paints, input) for about
// `milliseconds`, dispatching this thread's messages.
void PumpMessages(DWORD milliseconds);

// Polls `condition` every 10 ms until it holds or `milliseconds` have passed;
// returns whether it held. For waiting on another thread's window.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds = 5000);

// --- Pixels -----------------------------------------------------------------

// The description of a top-down 32-bit BI_RGB bitmap of width × height: each
// pixel four bytes, blue, green, red and one unused.
BITMAPINFO Bgrx32BitmapInfo(int width, int height);

// Copies the width × height area at (x, y) of `source` into a 32-bit section
// and returns its pixels line by line as 0xRRGGBB. Empty when the area is
// empty or a GDI call fails.
std::vector<uint32_t> CopyPixels(HDC source, int x, int y, int width, int height);

// An area of the screen, in screen coordinates, as CopyPixels reads it.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height);

// The window's client area read through the window's own device context, as
// CopyPixels reads it; `size` receives its size, or 0 × 0 when nothing could
// be read (then the result is empty).
std::vector<uint32_t> ClientAreaPixels(HWND window, SIZE* size);

// --- Windows and dialogs ----------------------------------------------------

// The window's text as the ANSI calls see it (code page 932 here), at most
// 255 bytes.
std::string WindowText(HWND window);

// A point of control `id`'s client area in screen coordinates, which are the
// X root window's coordinates here.
POINT OnControl(HWND dialog, int id, LONG x, LONG y);

// The size of control `id`'s client area.
SIZE ClientSizeOf(HWND dialog, int id);

// The window class of TestOwnerWindow: white, handled by DefWindowProcA, for
// any plain window a test needs.
extern const char kTestOwnerClass[];

// A visible top-level window of the test program, made at the first call, to
// own the dialogs that a test opens.
HWND TestOwnerWindow();

// Called from a thread other than the dialog's: returns once the dialog's
// thread is idle in its message loop (it has answered a sent WM_NULL, so no
// tracking or other loop of its own is running) and nothing in the dialog or
// its controls waits to be painted, or after about four seconds of paints.
void SettleDialog(HWND dialog);

// In a WH_CBT hook procedure: the dialog box (window class "#32770", which
// message boxes share) that this call activates; null for any other call.
HWND ActivatedDialog(int code, WPARAM wParam);

// What the message boxes answered by AnswerMessageBox showed; the fields hold
// the last one. hasCancel starts true, so that no box at all never passes for
// a box without a Cancel button.
struct MessageBoxSeen {
  int count = 0;
  std::string caption;
  std::string text;  // the message
  HWND owner = nullptr;
  bool hasCancel = true;
};

// Notes what the message box `box` shows in `seen` and counts it, then ends it
// with a posted OK, which the box handles inside its own modal loop. For a
// WH_CBT hook on the thread that opens the box.
void AnswerMessageBox(HWND box, MessageBoxSeen* seen);
