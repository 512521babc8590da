// The plug-in's settings record, kept for the life of the module.
//
// The file, not memory, carries the settings from one entry call to the
// next: every FilterProc and FilterOption call loads it again. Memory matters
// only for a file shorter than 24 bytes, which replaces just the bytes it
// holds; the rest keep what the last load or the last settings dialog left
// (all zero after the module was loaded).
#pragma once

#include "settings/ansi_lead_bytes_win32.h"
#include "settings/settings.h"

// Loads the settings file of `directory` over the process-wide record
// (LoadSettings) and returns the record.
FilterSettings LoadFilterSettings(const char* directory);

// Makes `settings` the process-wide record: FilterOption hands back what its
// dialog left, saved or not.
void KeepFilterSettings(const FilterSettings& settings);

// SaveSettings that also tells where the new settings are when it could not
// put them under the settings file's name after the old file was already gone
// (a replace that failed halfway): the temporary file that holds them is then
// the only copy and is kept, and `leftOver` receives its name within the
// settings folder ("wzq1A2B.tmp"); otherwise `leftOver` is empty. The result
// is that of SaveSettings.
constexpr size_t kLeftOverNameSize = 16;
int SaveFilterSettings(const FilterSettings& settings, const char* directory, char (&leftOver)[kLeftOverNameSize]);

// The steps of SaveSettings that a test build can make fail on purpose, to
// prove that a failed save returns 0, leaves the previous file as it was and
// removes its temporary file (or keeps it when it holds the only copy), and
// to walk the ways Windows fails where Wine does not. Only test programs
// (built against the `win_hooks` library) have the switch; the shipped DLL
// has none.
constexpr int kSaveFaultNone = 0;     // every step runs as it is
constexpr int kSaveFaultWrite = 1;    // the file gets only part of the record, and the write fails
constexpr int kSaveFaultReplace = 2;  // the finished temporary file is never moved over the real one
// GetTempFileNameA gives 0, as Windows does in a folder that takes no new
// file (Wine gives a number there, though it made no file).
constexpr int kSaveFaultNoTemporaryName = 3;
// ReplaceFileA fails with ERROR_UNABLE_TO_MOVE_REPLACEMENT after it has
// removed the old file, which Windows documents and Wine can do as well.
constexpr int kSaveFaultReplaceLosesOldFile = 4;
// As 4, with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file is gone from
// its name (Windows keeps it under another one) and the new one still has its
// temporary name.
constexpr int kSaveFaultReplaceLosesOldFile2 = 5;
// As 4, and the rename that follows fails too.
constexpr int kSaveFaultReplaceLosesOldFileRenameFails = 6;
// As 6, and a new file of the settings file's name cannot be made either.
constexpr int kSaveFaultReplaceLosesOldFileNothingWorks = 7;
// FlushFileBuffers is handed a null handle, so that the real call fails
// (ERROR_INVALID_HANDLE), as on a disk that fails while writing back.
constexpr int kSaveFaultFlush = 8;
// FlushFileBuffers answers ERROR_INVALID_FUNCTION, as on a file system that
// has nothing to flush.
constexpr int kSaveFaultFlushUnsupported = 9;
// GetTempFileNameA makes its file, but the file cannot be opened (Windows:
// another program, a scanner, opened it first).
constexpr int kSaveFaultTemporaryNotOpenable = 10;

#ifdef WZ_TEST_HOOKS
extern int g_settingsSaveFaultForTest;
#endif
