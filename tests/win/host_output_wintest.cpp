// Writing an output file, with the host's own test switches: a file of the
// output's name that appears after every check and before the final move
// is kept without -y; a full disk (a short write with no error, as Wine
// reports it) is named as such; Ctrl+C removes a file still being written.
// Nothing is ever left beside the output. A child of this program writes
// as qrlhost does and stops while its temporary file is there, to be
// interrupted (Ctrl+C removes the file) or killed (the next run of qrlhost
// removes what it left, and nothing else).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/plugin_link/plugin_folder_win32.h"
#include "host/run/interrupt_win32.h"
#include "host/run/output_file_win32.h"
#include "host/system/lease_win32.h"
#include "host/images/format_table.h"
#include "host/system/leftovers.h"
#include "host_support.h"
#include "hostile_support.h"

namespace {

const std::vector<uint8_t> kNew(100000, 0x5A);
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// The child: with WZ_OUTPUT_CHILD naming an output, this program does what
// qrlhost does around writing it (Ctrl+C caught, a private settings folder
// made) and stops for good once the temporary file is complete, before it
// is moved onto the name, saying so on stderr.
constexpr char kChildReady[] = "temporary file complete";
const bool kIsChild = [] {
  wchar_t output[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"WZ_OUTPUT_CHILD", output, MAX_PATH)) return false;
  CatchInterruptions();
  PrivateSettingsFolder settings;
  std::string why;
  if (!settings.Create(kDefaultSettings, &why)) ExitProcess(3);
  output_file_hooks::beforeMove = [] {
    fprintf(stderr, "%s\n", kChildReady);
    fflush(stderr);
    Sleep(INFINITE);
  };
  WriteOutputFile(output, kNew, false, &why);
  ExitProcess(4);
}();

// Runs the child through a new Wine process from a shell, writing `output`,
// and sends it `signal` once its temporary file is complete; returns its
// exit status (-1 when it could not be run), its stderr in `*err`.
int StopChild(const std::wstring& output, const char* signal, const HostTestFolder& scratch, std::string* err) {
  wchar_t prefix[1024] = {}, program[MAX_PATH] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::string errFile = UnixPathOf(scratch / L"child-err.txt");
  const std::string command =
      "cd /tmp && unset DISPLAY && WINEDEBUG=-all WINEPREFIX=" + ShellQuote(Utf8(prefix)) +
      " WZ_OUTPUT_CHILD=" + ShellQuote(Utf8(output)) + " " WZ_WINE_LOADER " " + ShellQuote(UnixPathOf(program)) +
      " >/dev/null 2>" + ShellQuote(errFile) + " & pid=$!; n=0; while ! grep -q " + ShellQuote(kChildReady) + " " +
      ShellQuote(errFile) + " 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; kill -" + signal +
      " $pid; wait $pid";
  const int status = RunShell(command);
  std::vector<uint8_t> bytes;
  ReadBytes(scratch / L"child-err.txt", &bytes);
  err->assign(bytes.begin(), bytes.end());
  return status;
}

std::wstring TempPath(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return temp + name;
}

// The temporary output files in `folder`, whose names say which process made them.
std::vector<std::wstring> TemporaryOutputs(const HostTestFolder& folder) {
  std::vector<std::wstring> names;
  for (const std::wstring& name : folder.Entries()) {
    if (TemporaryOutputTag(Utf8(name), IsOutputFileName)) names.push_back(name);
  }
  return names;
}

// Puts the test switches back as they were, whatever the test did.
struct Switches {
  ~Switches() {
    output_file_hooks::diskRoom = UINT64_MAX;
    output_file_hooks::beforeMove = nullptr;
  }
};

std::vector<uint8_t> BytesOf(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  ReadBytes(path, &bytes);
  return bytes;
}

TEST(HostOutputFile, AnOutputThatAppearsBeforeTheMoveIsKeptWithoutY) {
  Switches restore;
  HostTestFolder folder;
  const std::wstring out = folder / L"out.png";
  output_file_hooks::beforeMove = [&] { WriteBytes(out, kOld); };
  std::string why;
  EXPECT_EQ(WriteOutputFile(out, kNew, false, &why), WriteOutcome::kExists);
  EXPECT_EQ(BytesOf(out), kOld) << "the file that appeared is not replaced";
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"out.png"}) << "the temporary file is removed";

  DeleteFileW(out.c_str());
  EXPECT_EQ(WriteOutputFile(out, kNew, true, &why), WriteOutcome::kWritten) << why;
  EXPECT_EQ(BytesOf(out), kNew) << "with -y it is replaced";
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"out.png"});
}

TEST(HostOutputFile, AShortWriteIsAFullDiskAndChangesNothing) {
  Switches restore;
  HostTestFolder folder;
  const std::wstring out = folder / L"out.png";
  for (const uint64_t room : {uint64_t{0}, uint64_t{4096}, uint64_t{99999}}) {
    ASSERT_TRUE(WriteBytes(out, kOld));
    output_file_hooks::diskRoom = room;
    std::string why;
    EXPECT_EQ(WriteOutputFile(out, kNew, true, &why), WriteOutcome::kFailed) << room;
    EXPECT_EQ(why, "the disk is full") << room;
    EXPECT_EQ(BytesOf(out), kOld) << room << ": the old file stays as it was";
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"out.png"}) << room << ": nothing is left beside it";
  }
}

// Ctrl+C (SIGINT, as Wine passes it on) while the temporary file is
// complete and not yet moved: the handler removes it and the private
// settings folder, and the status is 130.
TEST(HostOutputFile, ACtrlCWhileTheTemporaryFileIsThereRemovesIt) {
  HostTestFolder folder, scratch;
  const std::vector<std::wstring> before = PrivateSettingsFolders();
  std::string err;
  EXPECT_EQ(StopChild(folder / L"out.png", "INT", scratch, &err), 130) << err;
  EXPECT_NE(err.find(kChildReady), std::string::npos) << "the child reached its temporary file: " << err;
  EXPECT_NE(err.find("qrlhost: interrupted"), std::string::npos) << err;
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{}) << "no .out.png.<id>.tmp is left";
  EXPECT_EQ(PrivateSettingsFolders(), before) << "the private settings folder is removed";
}

// A writer killed with SIGKILL or SIGTERM (which under Wine no process
// sees) leaves its temporary file and its private settings folder; the
// next run of qrlhost that writes into that folder removes both, and
// nothing that is not plainly a dead run's: not a file whose lease a live
// run holds (opened with every sharing, so that only the lease protects it,
// as between machines), not a link named as a leftover (nor its target),
// not a user's file of a look-alike name, not a folder holding more.
TEST(HostOutputFile, WhatAKilledWriterLeftIsRemovedByTheNextRunAndNothingElse) {
  for (const char* signal : {"KILL", "TERM"}) {
    HostTestFolder folder, scratch, elsewhere;
    const std::vector<std::wstring> before = PrivateSettingsFolders();
    std::string err;
    const int status = StopChild(folder / L"out.png", signal, scratch, &err);
    EXPECT_EQ(status, std::string(signal) == "KILL" ? 137 : 143) << signal << ": " << err;
    const std::vector<std::wstring> left = TemporaryOutputs(folder);
    ASSERT_EQ(left.size(), 1u) << signal << ": the killed writer's temporary file is left";
    const uint64_t dead = TemporaryOutputTag(Utf8(left[0]), IsOutputFileName)->run;
    EXPECT_NE(dead, RunToken()) << "each run draws its own token";
    const std::vector<std::wstring> leftFolders = NewPrivateSettingsFolders(before);
    ASSERT_EQ(leftFolders.size(), 1u) << signal << ": and its private settings folder";
    EXPECT_EQ(PrivateFolderTag(Utf8(leftFolders[0]))->run, dead) << signal;

    const std::wstring held = Utf16(TemporaryOutputName("held.png", dead, 7));
    const std::wstring link = Utf16(TemporaryOutputName("a.png", dead, 9));
    const std::vector<std::wstring> plain = {L".out.png.tmp", Utf16(TemporaryOutputName("out.png", dead, 1)).substr(1),
                                             Utf16(TemporaryOutputName("notes.txt", dead, 2)), L".out.png.qrlhost-1a4-3.tmp"};
    for (const std::wstring& name : plain) ASSERT_TRUE(WriteBytes(folder / name, kOld)) << Utf8(name);
    ASSERT_TRUE(WriteBytes(folder / held, kOld));
    const HANDLE holding = CreateFileW((folder / held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                       FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holding, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    ASSERT_TRUE(HoldLease(holding, 0, &error));
    ASSERT_TRUE(WriteBytes(elsewhere / L"thesis.docx", kOld));
    ASSERT_EQ(RunShell("ln -s " + ShellQuote(UnixPathOf(elsewhere / L"thesis.docx")) + " " +
                       ShellQuote(UnixPathOf(folder / link))), 0);
    const std::wstring crowded = TempPath(Utf16(PrivateFolderName(dead, 0x77)));
    ASSERT_TRUE(CreateDirectoryW(crowded.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(crowded + L"\\wz_qrl.dat", std::vector<uint8_t>(24, 0)));
    ASSERT_TRUE(WriteBytes(crowded + L"\\notes.txt", kOld));

    ASSERT_TRUE(WriteBytes(scratch / L"in.bmp", EncodePicture(MakePicture(8, 8, [](int, int) { return 0xFF808080u; }),
                                                              ImageKind::kBmp, false)));
    const HostRun next = RunHost({L"apply", scratch / L"in.bmp", L"-o", folder / L"next.png", L"--dir", scratch.path()});
    CloseHandle(holding);
    EXPECT_EQ(next.exitCode, 0u) << signal << ": " << next.err;
    std::vector<std::wstring> expected = plain;
    expected.insert(expected.end(), {held, link, L"next.png"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected) << signal << ": the dead writer's file is gone, nothing else";
    EXPECT_EQ(BytesOf(elsewhere / L"thesis.docx"), kOld) << signal << ": the link's target is untouched";
    const std::vector<std::wstring> now = PrivateSettingsFolders();
    EXPECT_EQ(std::count(now.begin(), now.end(), leftFolders[0]), 0) << signal << ": the dead writer's folder is gone";
    EXPECT_EQ(std::count(now.begin(), now.end(), Utf16(PrivateFolderName(dead, 0x77))), 1)
        << signal << ": the one holding another file stays";
    EXPECT_EQ(BytesOf(crowded + L"\\notes.txt"), kOld) << signal;
    RemoveTree(crowded);
  }
}

// The private settings file, held open and leased by its run, cannot be
// removed on this machine; another machine (here a Linux program, which no
// sharing mode stops) may still remove or rewrite it, and the run then
// says so instead of letting the plug-in draw its default grid. A sweep by
// another run leaves it while its run lives.
TEST(HostOutputFile, APrivateSettingsFileGoneOrChangedUnderTheRunIsSaidSo) {
  const std::vector<std::wstring> before = PrivateSettingsFolders();
  PrivateSettingsFolder settings;
  std::string why;
  ASSERT_TRUE(settings.Create(kDefaultSettings, &why)) << why;
  const std::vector<std::wstring> made = NewPrivateSettingsFolders(before);
  ASSERT_EQ(made.size(), 1u);
  const std::wstring file = TempPath(made[0] + L"\\wz_qrl.dat");
  EXPECT_TRUE(settings.Intact(&why)) << why;
  EXPECT_FALSE(DeleteFileW(file.c_str())) << "held: not removed on this machine";

  HostTestFolder scratch;
  ASSERT_TRUE(WriteBytes(scratch / L"in.bmp", EncodePicture(MakePicture(8, 8, [](int, int) { return 0xFF808080u; }),
                                                            ImageKind::kBmp, false)));
  const HostRun next = RunHost({L"apply", scratch / L"in.bmp", L"-o", scratch / L"next.png", L"--dir", scratch.path()});
  EXPECT_EQ(next.exitCode, 0u) << next.err;
  EXPECT_TRUE(settings.Intact(&why)) << "another run's sweep leaves a live run's folder: " << why;

  const std::string unixFile = ShellQuote(UnixPathOf(file));
  ASSERT_EQ(RunShell("printf 'other bytes, not ours, 24' > " + unixFile), 0);
  EXPECT_FALSE(settings.Intact(&why));
  EXPECT_NE(why.find("was changed while the run used it"), std::string::npos) << why;
  ASSERT_EQ(RunShell("rm " + unixFile), 0);
  EXPECT_FALSE(settings.Intact(&why));
  EXPECT_NE(why.find("was removed while the run used it"), std::string::npos) << why;
}

// Runs last in this program: after it no output can be written.
TEST(HostOutputFile, ZCtrlCRemovesAFileStillBeingWrittenAndNoneIsMadeAfter) {
  Switches restore;
  HostTestFolder folder;
  const std::wstring out = folder / L"out.png";
  output_file_hooks::beforeMove = [] { RemovePartialOutputs(); };
  std::string why;
  EXPECT_EQ(WriteOutputFile(out, kNew, false, &why), WriteOutcome::kFailed);
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{}) << "neither the output nor its temporary file";
  output_file_hooks::beforeMove = nullptr;
  EXPECT_EQ(WriteOutputFile(out, kNew, false, &why), WriteOutcome::kFailed) << "no new file once interrupted";
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{});
}

}  // namespace
