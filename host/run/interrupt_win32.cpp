#include "host/run/interrupt_win32.h"

#include <windows.h>

#include <atomic>

#include "host/plugin_link/plugin_folder_win32.h"
#include "host/run/output_file_win32.h"
#include "host/run/platform_win32.h"
#include "host/run/report.h"

namespace {

std::atomic<Reporter*> g_reporter{nullptr};

BOOL WINAPI OnConsoleControl(DWORD) {
  // First what must not stay on disk, then the words: the files go even if
  // the console is gone.
  RemovePartialOutputs();
  RemovePrivateSettingsFolders();
  if (Reporter* reporter = g_reporter.load()) {
    reporter->Interrupted();
  } else {
    StderrConsole console;
    TellUser(&console, "interrupted");
  }
  ExitProcess(kInterruptedStatus);
  return TRUE;
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void ReportInterruptionsTo(Reporter* reporter) { g_reporter.store(reporter); }
