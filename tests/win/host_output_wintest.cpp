// Writing an output file, with the host's own test switches: a file of the
// output's name that appears after every check and before the final move
// is kept without -y; a full disk (a short write with no error, as Wine
// reports it) is named as such; Ctrl+C removes a file still being written.
// Nothing is ever left beside the output.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/run/output_file_win32.h"
#include "host_support.h"

namespace {

const std::vector<uint8_t> kNew(100000, 0x5A);
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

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
