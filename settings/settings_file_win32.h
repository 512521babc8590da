// Test hook of the settings file's save.
//
// SaveSettings (settings/settings.h) writes the record to a temporary file in
// the settings folder and then moves it over the real file in one step. A
// test program that links the Windows layer directly can make one of those
// two steps fail on purpose, to prove that a failed save returns 0, leaves the
// previous file as it was and removes its temporary file. The plug-in itself
// never sets it: it stays kSaveFaultNone for the life of the module.
#pragma once

constexpr int kSaveFaultNone = 0;     // every step runs as it is
constexpr int kSaveFaultWrite = 1;    // the temporary file gets only part of the record, and the write fails
constexpr int kSaveFaultReplace = 2;  // the finished temporary file is never moved over the real one

extern int g_settingsSaveFaultForTest;
