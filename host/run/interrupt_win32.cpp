#include "host/run/interrupt_win32.h"

#include <windows.h>

#include <atomic>

#include "host/plugin_link/plugin_folder_win32.h"
#include "host/run/output_file_win32.h"
#include "host/run/platform_win32.h"
#include "host/run/report.h"

namespace {

std::atomic<Reporter*> g_reporter{nullptr};

std::atomic<bool> g_stopping{false};

// Runs on a thread of its own for each event; a second Ctrl+C, or the
// signal ./run passes on beside the terminal's, waits for the first to end
// the process.
BOOL WINAPI OnConsoleControl(DWORD) {
  if (g_stopping.exchange(true)) {
    Sleep(INFINITE);
    return TRUE;
  }
  // First what must not stay on disk, then the words: the files go even if
  // the console is gone.
  RemovePartialOutputs();
  RemovePrivateSettingsFolders();
  if (Reporter* reporter = g_reporter.load()) {
    reporter->Interrupted(OutputsPlaced());
  } else {
    StderrConsole console;
    TellUser(&console, "interrupted");
  }
  // Not ExitProcess: that waits for the loader's lock and runs every DLL's
  // detach while the workers, stopped anywhere, may hold the locks those
  // need. Everything of the run's own is done; the process ends at once.
  TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void ReportInterruptionsTo(Reporter* reporter) { g_reporter.store(reporter); }
