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

// The steps of SaveSettings that a test build can make fail on purpose, to
// prove that a failed save returns 0, leaves the previous file as it was and
// removes its temporary file, and to walk the ways Windows fails where Wine
// does not. Only test programs (built against the `win_hooks` library) have
// the switch; the shipped DLL has none.
constexpr int kSaveFaultNone = 0;     // every step runs as it is
constexpr int kSaveFaultWrite = 1;    // the file gets only part of the record, and the write fails
constexpr int kSaveFaultReplace = 2;  // the finished temporary file is never moved over the real one
// GetTempFileNameA gives 0, as Windows does in a folder that takes no new
// file (Wine gives a number there, though it made no file).
constexpr int kSaveFaultNoTemporaryName = 3;
// ReplaceFileA fails with ERROR_UNABLE_TO_MOVE_REPLACEMENT after it has
// removed the old file, which Windows documents and Wine can do as well.
constexpr int kSaveFaultReplaceLosesOldFile = 4;

#ifdef WZ_TEST_HOOKS
extern int g_settingsSaveFaultForTest;
#endif
