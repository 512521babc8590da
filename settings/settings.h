// The filter's settings record and the bytes of its file.
//
// A FilterSettings carries the line colour, the grid spacings and the dotted
// switch. The file "wz_qrl.dat" in the host's directory holds exactly the
// record's 24 bytes: six little-endian signed 32-bit integers in field order,
// no header and nothing after them.
//
// Everything here is bytes and arithmetic on records the caller passes in.
// The file calls live in settings_file_win32.cpp (the plug-in, which also
// keeps the process-wide record) and settings_file_posix.cpp (native).
#pragma once

#include <cstddef>
#include <cstdint>

struct FilterSettings {
  int32_t red;         // line colour; only the low byte of each channel is used
  int32_t green;
  int32_t blue;
  int32_t cellWidth;   // a vertical line at every multiple of it
  int32_t cellHeight;  // a horizontal line at every multiple of it
  int32_t dotted;      // 0 solid; nonzero: only line pixels with x + y odd
};

// Defaults and limits, shared by the file code, the settings dialog and tests.
constexpr FilterSettings kDefaultSettings = {0, 0, 0, 16, 16, 0};
constexpr int32_t kMinSpacing = 2;    // the dialog keeps both spacings within
constexpr int32_t kMaxSpacing = 256;  // kMinSpacing..kMaxSpacing
constexpr size_t kSettingsFileSize = 24;
constexpr char kSettingsFileName[] = "wz_qrl.dat";
constexpr size_t kSettingsPathSize = 256;  // including the terminating zero

// Appends "wz_qrl.dat" directly behind the host's directory string (the host
// ends it with a separator; no separator is added). Returns 0 and leaves an
// empty path when the result would not fit in kSettingsPathSize bytes: a
// shortened path would name another file.
int BuildSettingsPath(const char* directory, char (&path)[kSettingsPathSize]);

// The lead bytes of the code page that paths are written in, as GetCPInfo
// gives them: up to five ranges of first and last lead byte, ended by a pair
// of zeros. The byte after a lead byte is the second half of one character,
// whatever its value: in code page 932, 表 is 0x95 0x5C, and that 0x5C is no
// separator. UTF-8 and the single-byte code pages have no lead bytes.
struct LeadByteRanges {
  uint8_t ranges[12];
};
constexpr LeadByteRanges kNoLeadBytes = {};
bool IsLeadByte(const LeadByteRanges& lead, uint8_t byte);

// The length of the folder part of `path`: one past its last '\\', '/' or
// drive colon that is a character of its own, or 0 when it has none.
size_t FolderPartLength(const char* path, const LeadByteRanges& lead = kNoLeadBytes);

// The folder part of a settings path (everything up to and including the
// last separator or drive colon), or "." when it has none. Used to place the
// temporary file of a save beside the real one. Returns 0 if it does not fit.
int SettingsFolderOf(const char* path, char (&folder)[kSettingsPathSize],
                     const LeadByteRanges& lead = kNoLeadBytes);

// The folder that the settings of `directory` are saved in, as a message to
// the user names it: the folder part of the directory string (the file name
// is appended to it directly, so the folder ends at the string's last
// separator), without its closing separator unless that is the whole folder
// or follows a drive ("C:\\", "\\"); "." when the string has no separator.
// A folder longer than the text holds is cut between two characters and
// ends in "...".
constexpr size_t kFolderTextSize = 264;
void SettingsFolderText(const char* directory, char (&text)[kFolderTextSize],
                        const LeadByteRanges& lead = kNoLeadBytes);

// Lays the first `count` file bytes (at most 24) over the record's bytes, as
// reading the file straight into the record would: a short file replaces only
// the leading bytes, low-order bytes first within a field.
void ApplySettingsBytes(FilterSettings* settings, const uint8_t* bytes, size_t count);

// The record as the 24 bytes of its file.
void EncodeSettings(const FilterSettings& settings, uint8_t (&bytes)[kSettingsFileSize]);

// File access (platform layer). LoadSettings reads the settings file of
// `directory` over `*settings` and always returns 1: the record becomes the
// defaults when the file cannot be opened, and a short file replaces only the
// bytes it holds. SaveSettings writes `settings` as the file of `directory`
// and returns 1 when all 24 bytes reached the disk, 0 otherwise. It writes a
// temporary file beside the old one, flushes it and puts it in the old one's
// place, which keeps the old file's attributes; only where that cannot work
// but the old file takes writing (the folder takes no new file, or another
// program holds the file open without sharing its deletion) are the 24 bytes
// written into the old file itself. A read-only or unopenable old file is
// left alone, and a failed save leaves no file behind, except on Windows a
// temporary file that holds the only copy of the settings when a replace
// failed after removing the old file (settings/settings_file_win32.h).
int LoadSettings(FilterSettings* settings, const char* directory);
int SaveSettings(const FilterSettings& settings, const char* directory);
