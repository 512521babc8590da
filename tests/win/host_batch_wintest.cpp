// qrlhost apply over many images in one run, as a user runs it: files,
// folders and patterns as inputs, the outputs' names and formats, what
// stops the run before anything is written and what stops only one image,
// the worker count's (absent) effect on the bytes, and what it says.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"
#include "hostile_support.h"
#include "plugin/grid.h"
#include "wine_support.h"

namespace {

// A picture that differs from one index to the next in size and content,
// so that an output written from the wrong input shows.
Picture InputPicture(int index) {
  // The lambda captures nothing, so it reads the index from this static, which the next call
  // overwrites. Size and colour both follow the index: index 1 gives 36 by 23 pixels with
  // 0xFF28005B in the top left corner (red 40, green 0, blue 91), index 2 gives 39 by 25. The
  // masks wrap larger values, so red starts at 24 for index 7 (280 & 0xFF).
  static int current = 0;
  current = index;
  Picture picture = MakePicture(33 + 3 * index, 21 + 2 * index, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((40 * current + 3 * x) & 0xFF) << 16 |
           static_cast<uint32_t>((7 * y + x * y) & 0xFF) << 8 | static_cast<uint32_t>((90 + 5 * x + current) & 0xFF);
  });
  return picture;
}

// PNG loses no colour, so a test can compare an output with InputPicture of the same index
// exactly, without a tolerance.
std::vector<uint8_t> InputPng(int index) { return EncodePicture(InputPicture(index), ImageKind::kPng, false); }

// Every pixel of `path`: the default grid's black where the grid rule
// selects it, `input`'s colour elsewhere.
void ExpectGridOver(const std::wstring& path, const Picture& input) {
  // The ASSERTs here end this helper and not the test that called it, so a test goes on to its
  // next check after a mismatch. The sizes are compared first because the loop then reads `input`
  // at the output's coordinates. Three bytes a pixel are compared; a fourth one, if there is any,
  // plays no part.
  const Picture out = ReadPicture(path);
  ASSERT_TRUE(out.ok) << Utf8(path) << ": cannot read it back";
  ASSERT_EQ(out.width, input.width) << Utf8(path);
  ASSERT_EQ(out.height, input.height) << Utf8(path);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const bool grid = IsGridPixel(x, y, kDefaultSettings);
      const uint8_t black[3] = {0, 0, 0};
      ASSERT_EQ(0, memcmp(out.At(x, y), grid ? black : input.At(x, y), 3))
          << Utf8(path) << ": pixel (" << x << ", " << y << ") " << (grid ? "should be a line" : "should be kept");
    }
  }
}

std::vector<std::string> LinesOf(const std::string& text) {
  // A line counts once its newline has been seen: "a\nb" gives just "a", and text without a
  // newline gives nothing. LastLine therefore finds the summary only if the program ended it with
  // a newline.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string LastLine(const std::string& text) {
  const std::vector<std::string> lines = LinesOf(text);
  // A run that said nothing gives an empty string here, so the caller's comparison fails with a
  // message instead of back() being called on an empty vector.
  return lines.empty() ? std::string() : lines.back();
}

// Every line is whole and qrlhost's: no two threads' text ran together.
void ExpectWholeLines(const std::string& err) {
  for (const std::string& line : LinesOf(err)) {
    // rfind with position 0 can match at the start alone, which makes it a prefix test. The search
    // below starts at 1 to step over that prefix and find a second one further along the same
    // line.
    EXPECT_EQ(line.rfind("qrlhost: ", 0), 0u) << "a line that is not qrlhost's own: " << line;
    EXPECT_EQ(line.find("qrlhost: ", 1), std::string::npos) << "two messages in one line: " << line;
  }
}

// The names in a folder, sorted; none when it does not exist.
std::vector<std::wstring> EntriesOf(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that is missing and one that is empty both come out as an empty list; a test that
  // must tell them apart asks for the folder's attributes instead.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The order of the search is up to the file system, so the names are sorted to compare with a
  // fixed list. The comparison is by character code, upper case before lower: "A.PNG" comes ahead
  // of "b.png", and the expected lists must be written in that order.
  std::sort(names.begin(), names.end());
  return names;
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  // The search resumes one character after the last match, so overlapping matches count too: "aa"
  // is found twice in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// Joins the arguments shared by a table's cases with those of one case. The case's own go last, so
// its inputs and flags such as --format follow the common options.
std::vector<std::wstring> Args(std::initializer_list<std::wstring> first, const std::vector<std::wstring>& more = {}) {
  std::vector<std::wstring> arguments(first);
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// A file the Unix side makes immutable (chattr +i: it can be neither
// replaced nor removed) for as long as this lives, as root.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::wstring& windowsPath) {
    // Dropping two characters removes the drive and its colon, so the path must be absolute and on
    // the drive that Wine maps to the Unix root. The single quotes in the commands keep a path
    // with spaces one argument.
    std::string path = Utf8(windowsPath.substr(2));  // Z:\tmp\... is /tmp/...
    std::replace(path.begin(), path.end(), '\\', '/');
    unixPath_ = path;
    locked_ = UnixShellAndWait("chattr +i '" + unixPath_ + "'");
  }
  ~ImmutableFile() {
    // The flag is taken off only if it was put on. An object of this class must be declared after
    // whatever owns the folder, so that it is destroyed first and the file can be removed again by
    // then.
    if (locked_) UnixShellAndWait("chattr -i '" + unixPath_ + "'");
  }
  bool locked() const { return locked_; }

 private:
  std::string unixPath_;
  bool locked_ = false;
};

TEST(HostBatch, AFailingInputStopsOnlyItselfAndTheSummaryCountsIt) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(WriteBytes(in + L"\\good" + std::to_wstring(i) + L".png", InputPng(i)));
  const std::vector<uint8_t> png = InputPng(4);
  // The first half of a real PNG keeps the signature at its start, so the file is recognised as an
  // image and fails for being cut short, not for being of an unknown kind.
  ASSERT_TRUE(WriteBytes(in + L"\\broken.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)));
  const std::wstring out = folder / L"out";
  // Nothing has made `out` before this, so the run has to create it. Two workers share the four
  // inputs, which gives their messages a chance to mix before ExpectWholeLines looks at them.
  const HostRun run = RunHost({L"apply", in, L"-d", out, L"-j", L"2", L"--dir", folder.path()});
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("cannot read " + Utf8(in) + "\\broken.png: the file is truncated"), std::string::npos) << run.err;
  EXPECT_EQ(LastLine(run.err), "qrlhost: 3 written, 1 failed") << run.err;
  ExpectWholeLines(run.err);
  // The exact list shows three things at once: the good images were written, broken.png left no
  // partial output, and nothing else was left in the folder.
  const std::vector<std::wstring> written = EntriesOf(out);
  EXPECT_EQ(written, (std::vector<std::wstring>{L"good1.png", L"good2.png", L"good3.png"})) << "no temporary file stays";
  for (int i = 1; i <= 3; ++i) ExpectGridOver(out + L"\\good" + std::to_wstring(i) + L".png", InputPicture(i));
}

// HEIC, which this system's imaging component has no codec for (under
// Wine; on Windows without its HEIF extension): a .heic in a folder, in a
// pattern, and HEIC bytes under a .jpg name are each one line naming the
// format, counted apart; the other images are written, and a text file named
// .png is a failure in words.
TEST(HostBatch, WhatThisSystemDoesNotReadIsNamedInAFolderAsInAPattern) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  const std::vector<uint8_t> heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                     0, 0, 0, 0,  'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  ASSERT_TRUE(WriteBytes(in + L"\\IMG_0001.HEIC", heic));
  // The same bytes as the .HEIC file under another name: the message expected for both is the
  // same, so the format has to be found from the content and not from the extension.
  ASSERT_TRUE(WriteBytes(in + L"\\IMG_0002.jpg", heic));
  const std::string text = "not a picture";
  ASSERT_TRUE(WriteBytes(in + L"\\notes.png", std::vector<uint8_t>(text.begin(), text.end())));
  ASSERT_TRUE(WriteBytes(in + L"\\good.png", InputPng(1)));
  const std::string said = "it is HEIC, which this build reads only through Windows' HEIF extension";
  for (const std::wstring& input : {in, in + L"\\*"}) {
    SCOPED_TRACE(Utf8(input));
    // Each form of the input gets its own output folder. With a shared one the second run would
    // find good.png there already and skip it, as no -y is given.
    const std::wstring out = folder / (input == in ? L"out-folder" : L"out-pattern");
    const HostRun run = RunHost({L"apply", input, L"-d", out, L"--dir", folder.path()});
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    // The newline at the end of the searched text shows that the message stops there, and the
    // count of one shows that it is not repeated.
    EXPECT_EQ(CountOf(run.err, "qrlhost: cannot read " + Utf8(in) + "\\IMG_0001.HEIC: " + said + "\n"), 1) << run.err;
    EXPECT_EQ(CountOf(run.err, "qrlhost: cannot read " + Utf8(in) + "\\IMG_0002.jpg: " + said + "\n"), 1) << run.err;
    EXPECT_NE(run.err.find("cannot read " + Utf8(in) + "\\notes.png: it is not an image"), std::string::npos) << run.err;
    // Four files are accounted for: good.png is written, notes.png fails, and the two with HEIC
    // content have a count of their own. The exit code is 1 all the same.
    EXPECT_EQ(LastLine(run.err), "qrlhost: 1 written, 1 failed, 2 not read (HEIC)") << run.err;
    EXPECT_EQ(EntriesOf(out), std::vector<std::wstring>{L"good.png"});
  }
}

// Which files the inputs name and what their outputs are called: a folder
// gives its image files (not its sub-folders, nor other files), a pattern
// what matches it in any case, and each output keeps its input's format
// unless --format says otherwise.
TEST(HostBatch, InputsNameFilesFoldersAndPatternsAndOutputsTakeTheirNames) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((in + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(in + L"\\A.PNG", InputPng(1)));
  ASSERT_TRUE(WriteBytes(in + L"\\b.png", InputPng(2)));
  ASSERT_TRUE(WriteBytes(in + L"\\c1.png", InputPng(3)));
  ASSERT_TRUE(WriteBytes(in + L"\\c22.png", InputPng(4)));
  ASSERT_TRUE(WriteBytes(in + L"\\d.jpg", EncodePicture(InputPicture(5), ImageKind::kJpeg, false)));
  ASSERT_TRUE(WriteBytes(in + L"\\picture.dat", InputPng(6)));
  ASSERT_TRUE(WriteBytes(in + L"\\notes.txt", {'h', 'i', '\n'}));
  // Has to stay out of the result when `in` is the input, and to show up as f.png once the
  // sub-folder itself is named.
  ASSERT_TRUE(WriteBytes(in + L"\\sub\\f.png", InputPng(7)));
  const std::wstring i = in + L"\\";
  // `says` is looked for anywhere in the messages, so a case can name its summary or the reason
  // for a failure. The cases that expect exit code 1 also give b.png, which must still be written
  // beside the input that fails.
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;
    DWORD exitCode;
    std::vector<std::wstring> outputs;
    const char* says;
  } cases[] = {
      {"a folder", {in}, 0, {L"A.PNG", L"b.png", L"c1.png", L"c22.png", L"d.jpg"}, "qrlhost: 5 written"},
      {"a folder with a separator", {i}, 0, {L"A.PNG", L"b.png", L"c1.png", L"c22.png", L"d.jpg"}, "5 written"},
      {"*.png in any case", {i + L"*.png"}, 0, {L"A.PNG", L"b.png", L"c1.png", L"c22.png"}, "4 written"},
      {"? for one character", {i + L"c?.png"}, 0, {L"c1.png"}, "1 written"},
      {"a pattern without an extension", {i + L"c*"}, 0, {L"c1.png", L"c22.png"}, "2 written"},
      {"files and a sub-folder", {i + L"b.png", in + L"\\sub", i + L"d.jpg"}, 0, {L"b.png", L"d.jpg", L"f.png"},
       "3 written"},
      {"one file twice is done once", {i + L"b.png", i + L"B.PNG", i + L"b*"}, 0, {L"b.png"}, "1 written"},
      {"--format changes the extension", {i + L"b.png", i + L"d.jpg", L"--format", L"tiff"}, 0, {L"b.tif", L"d.tif"},
       "2 written"},
      {"--format keeps an extension of its own", {i + L"d.jpg", L"--format", L"jpeg"}, 0, {L"d.jpg"}, "1 written"},
      {"a name with no format of its own", {i + L"picture.dat", i + L"b.png"}, 1, {L"b.png"},
       "choose one with --format png|jpeg|bmp|tiff|gif|webp"},
      {"... and with --format", {i + L"picture.dat", L"--format", L"bmp"}, 0, {L"picture.bmp"}, "1 written"},
      {"a pattern that matches nothing", {i + L"*.gif", i + L"b.png"}, 1, {L"b.png"}, "no file matches"},
      {"a file that is not there", {i + L"missing.png", i + L"b.png"}, 1, {L"b.png"}, "there is no such file"},
  };
  // Raised before use, so the first case writes to out1. The checks after the loop name out1, out6
  // and out11 by these numbers: a case added ahead of them shifts the folders they have to look
  // in.
  int run = 0;
  for (const auto& c : cases) {
    const std::wstring out = folder / (L"out" + std::to_wstring(++run));
    const HostRun result = RunHost(Args({L"apply", L"-d", out, L"--dir", folder.path()}, c.arguments));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.name << ": " << result.err;
    const std::vector<std::wstring> written = EntriesOf(out);
    EXPECT_EQ(written, c.outputs) << c.name;
    for (const std::wstring& name : written) {
      // A name without a dot would come out whole, since npos + 1 wraps to 0, and would then be
      // expected to be a PNG.
      const std::wstring extension = name.substr(name.find_last_of(L'.') + 1);
      // What is not listed here is taken for PNG, which covers both "A.PNG" and "b.png". A case
      // whose outputs are GIF or WebP needs a branch of its own.
      const ImageKind kind = _wcsicmp(extension.c_str(), L"jpg") == 0   ? ImageKind::kJpeg
                             : _wcsicmp(extension.c_str(), L"tif") == 0 ? ImageKind::kTiff
                             : _wcsicmp(extension.c_str(), L"bmp") == 0 ? ImageKind::kBmp
                                                                        : ImageKind::kPng;
      EXPECT_TRUE(DecodesAs(out + L"\\" + name, kind)) << c.name << ": " << Utf8(name) << " is not of its format";
    }
  }
  // The names alone do not show that the right picture is behind them, so three outputs are
  // compared with their inputs: one from the plain folder, one from the sub-folder, and one that
  // changed format to BMP, which keeps the colours exact. d.jpg is left to the format check, as
  // JPEG is lossy.
  ExpectGridOver(folder / L"out1\\A.PNG", InputPicture(1));
  ExpectGridOver(folder / L"out6\\f.png", InputPicture(7));
  ExpectGridOver(folder / L"out11\\picture.bmp", InputPicture(6));
}

TEST(HostBatch, TwoInputsForOneOutputNameAreRefusedBeforeAnythingIsWritten) {
  HostTestFolder folder;
  // The clashing files lie in two folders because Windows names ignore case: a.png and A.PNG could
  // not both exist in one.
  for (const wchar_t* name : {L"one", L"two"}) ASSERT_TRUE(CreateDirectoryW((folder / name).c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(folder / L"one\\a.png", InputPng(1)));
  ASSERT_TRUE(WriteBytes(folder / L"one\\b.png", InputPng(2)));
  ASSERT_TRUE(WriteBytes(folder / L"one\\a.jpg", EncodePicture(InputPicture(3), ImageKind::kJpeg, false)));
  ASSERT_TRUE(WriteBytes(folder / L"two\\A.PNG", InputPng(4)));
  const std::wstring out = folder / L"out";
  // Every case runs against a folder that does not exist and against one that does, since a
  // refusal must neither make the first nor put anything into the second.
  const std::wstring kept = folder / L"kept";
  ASSERT_TRUE(CreateDirectoryW(kept.c_str(), nullptr));
  // In the first case b.png has no rival and comes ahead of the clashing pair, so a run that wrote
  // images as it went would leave it behind. There a.jpg takes the name a.png through --format; in
  // the other two cases the names differ by case alone.
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;
  } cases[] = {
      {"a.png and a.jpg as PNG", {folder / L"one\\b.png", folder / L"one\\a.png", folder / L"one\\a.jpg", L"--format", L"png"}},
      {"a.png and A.PNG from two folders", {folder / L"one\\a.png", folder / L"two"}},
      {"through a pattern", {folder / L"one\\*.png", folder / L"two\\a*"}},
  };
  for (const auto& c : cases) {
    for (const std::wstring& dir : {out, kept}) {
      const HostRun run = RunHost(Args({L"apply", L"-d", dir, L"--dir", folder.path()}, c.arguments));
      // Exit code 2 stands for a run refused as a whole, unlike the 1 that other tests expect when
      // single images fail.
      EXPECT_EQ(run.exitCode, 2u) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find("would both be written as " + Utf8(dir) + "\\"), std::string::npos) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find("\nsee 'qrlhost help apply'\n"), std::string::npos) << c.name << ": " << run.err;
      EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << c.name << ": the output folder was made";
      // RemoveDirectoryW fails on a folder that has anything in it, so its success proves that the
      // folder was empty. It is made again at once for the next run.
      EXPECT_TRUE(RemoveDirectoryW(kept.c_str()) && CreateDirectoryW(kept.c_str(), nullptr))
          << c.name << ": something was written into an existing folder";
    }
  }
}

TEST(HostBatch, ExistingOutputsAreSkippedUnlessYAndNeverIsAnInputReplaced) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  const std::wstring out = folder / L"out";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(in + L"\\a.png", InputPng(1)));
  ASSERT_TRUE(WriteBytes(in + L"\\b.png", InputPng(2)));
  // Picture 9 is 60 by 39 and a.png's own input is 36 by 23, so an output replaced by mistake
  // cannot have the same bytes.
  const std::vector<uint8_t> old = InputPng(9);
  ASSERT_TRUE(WriteBytes(out + L"\\a.png", old));

  const HostRun skipped = RunHost({L"apply", in, L"-d", out, L"--dir", folder.path()});
  EXPECT_EQ(skipped.exitCode, 1u) << skipped.err;
  EXPECT_NE(skipped.err.find("will not overwrite " + Utf8(out) + "\\a.png (use -y)"), std::string::npos) << skipped.err;
  EXPECT_EQ(LastLine(skipped.err), "qrlhost: 1 written, 1 skipped (exists)") << skipped.err;
  std::vector<uint8_t> now;
  // The read has to succeed before the bytes are compared; `now` serves again further down, where
  // this order keeps content from an earlier read from passing for the new one.
  EXPECT_TRUE(ReadBytes(out + L"\\a.png", &now) && now == old) << "an existing output changed without -y";
  ExpectGridOver(out + L"\\b.png", InputPicture(2));

  // Builds on the run before: `out` now holds the old a.png and the b.png just written, so "2
  // written" means that both were replaced.
  const HostRun replaced = RunHost({L"apply", in, L"-d", out, L"-y", L"--dir", folder.path()});
  EXPECT_EQ(replaced.exitCode, 0u) << replaced.err;
  EXPECT_EQ(LastLine(replaced.err), "qrlhost: 2 written") << replaced.err;
  ExpectGridOver(out + L"\\a.png", InputPicture(1));

  // The input folder as the output folder: every output is its own input,
  // said once, before anything.
  const std::vector<uint8_t> a = InputPng(1);
  // -y is given on purpose: it permits replacing outputs, and this shows that it does not extend
  // to inputs. The single "qrlhost: " counted below means one message for the folder, not one for
  // each of its two images.
  const HostRun itself = RunHost({L"apply", in, L"-d", in, L"-y", L"--dir", folder.path()});
  EXPECT_EQ(itself.exitCode, 2u) << itself.err;
  EXPECT_EQ(CountOf(itself.err, "qrlhost: "), 1) << itself.err;
  EXPECT_NE(itself.err.find("-d " + Utf8(in) + " is the folder of the input " + Utf8(in) + "\\a.png"), std::string::npos)
      << itself.err;
  EXPECT_NE(itself.err.find("give --suffix"), std::string::npos) << itself.err;
  // Compares with a fresh encoding of picture 1, which relies on the encoder giving the same bytes
  // for the same picture each time.
  EXPECT_TRUE(ReadBytes(in + L"\\a.png", &now) && now == a) << "an input was replaced";
}

TEST(HostBatch, OneWorkerAndFourWriteTheSameBytes) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  const struct {
    const wchar_t* name;
    ImageKind kind;
  } kinds[] = {{L"png", ImageKind::kPng},  {L"jpg", ImageKind::kJpeg}, {L"bmp", ImageKind::kBmp},
               {L"tif", ImageKind::kTiff}, {L"gif", ImageKind::kGif}};
  // Twelve images go round the five formats: 0, 5 and 10 are PNG, 1, 6 and 11 are JPEG, and the
  // other three formats get two each. The number in the name keeps the outputs apart.
  for (int k = 0; k < 12; ++k) {
    const auto& kind = kinds[k % 5];
    const std::wstring name = in + L"\\image" + std::to_wstring(k) + L"." + kind.name;
    ASSERT_TRUE(WriteBytes(name, EncodePicture(InputPicture(k), kind.kind, false)));
  }
  // Two folders, so that the second run meets no existing outputs and both results are there to
  // compare.
  const std::wstring one = folder / L"one", four = folder / L"four";
  const HostRun first = RunHost({L"apply", in, L"-d", one, L"-j", L"1", L"--dir", folder.path()});
  const HostRun second = RunHost({L"apply", in, L"-d", four, L"-j", L"4", L"--dir", folder.path()});
  ASSERT_EQ(first.exitCode, 0u) << first.err;
  ASSERT_EQ(second.exitCode, 0u) << second.err;
  EXPECT_EQ(LastLine(second.err), "qrlhost: 12 written");
  for (int k = 0; k < 12; ++k) {
    const std::wstring name = L"\\image" + std::to_wstring(k) + L"." + kinds[k % 5].name;
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(ReadBytes(one + name, &a) && ReadBytes(four + name, &b)) << Utf8(name);
    // Two empty files would be equal as well, so the comparison means something only once this
    // holds.
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << Utf8(name) << " differs between -j 1 and -j 4";
  }
  // Equal bytes could still be equally wrong, so two outputs are compared with their inputs. 0 and
  // 5 are chosen because k % 5 makes them PNG, which allows an exact comparison.
  ExpectGridOver(four + L"\\image0.png", InputPicture(0));
  ExpectGridOver(four + L"\\image5.png", InputPicture(5));
}

// chattr +i, on one output that -y would replace: only what cannot be
// written fails; on the output folder itself: one stop before the first
// image. Nothing is left behind.
TEST(HostBatch, AnOutputThatCannotBeWrittenFailsAlone) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  // The names are a.png, b.png and c.png for pictures 0, 1 and 2; the middle one is the output
  // that gets locked.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(WriteBytes(in + L"\\" + std::wstring(1, L'a' + k) + L".png", InputPng(k)));
  const std::vector<uint8_t> old = InputPng(8);
  for (const bool wholeFolder : {false, true}) {
    // A new folder each time round. It is declared before `locked`, and locals are destroyed in
    // reverse order, so the immutable flag is gone before this object's destructor runs.
    UnwritableFolder out;
    ASSERT_FALSE(out.path().empty());
    const std::wstring dir = Utf16(out.path());
    std::vector<std::wstring> before;
    if (!wholeFolder) {
      ASSERT_TRUE(WriteBytes(dir + L"b.png", old));
      before.push_back(L"b.png");
    }
    // Has to come after b.png is written, because an immutable file takes no more writes. `dir`
    // ends in a separator, which is why names are added to it directly and why the last character
    // is cut off when the folder itself is meant.
    ImmutableFile locked(wholeFolder ? dir.substr(0, dir.size() - 1) : dir + L"b.png");
    ASSERT_TRUE(locked.locked()) << "chattr +i needs root and a file system that has it";
    const HostRun run = RunHost({L"apply", in, L"-d", dir, L"-y", L"-j", L"3", L"--dir", folder.path()});
    const char* shown = wholeFolder ? "the folder" : "one file";
    EXPECT_EQ(run.exitCode, 1u) << shown << ": " << run.err;
    if (wholeFolder) {  // one stop before the first image, in words
      // The whole text is compared, so a second message or a summary would fail the test: three
      // images and three workers still give one line.
      EXPECT_EQ(run.err, "qrlhost: cannot write into the output folder " + out.path() +
                             ": it takes no new files (access is denied: the folder or its disk is read-only, or this "
                             "user may not write there)\n");
    } else {
      EXPECT_EQ(LastLine(run.err), "qrlhost: 2 written, 1 failed") << shown << ": " << run.err;
      EXPECT_NE(run.err.find("cannot write " + out.path() + "b.png: "), std::string::npos) << shown << ": " << run.err;
    }
    const std::vector<std::wstring> entries = EntriesOf(dir.substr(0, dir.size() - 1));
    if (wholeFolder) {
      EXPECT_EQ(entries, before) << "nothing can be in it";
    } else {
      EXPECT_EQ(entries, (std::vector<std::wstring>{L"a.png", L"b.png", L"c.png"})) << "no temporary file stays";
      std::vector<uint8_t> now;
      // The old content has to survive whole, so a failed replacement must not have emptied or
      // shortened the file first.
      EXPECT_TRUE(ReadBytes(dir + L"b.png", &now) && now == old) << "the locked output changed";
      ExpectGridOver(dir + L"a.png", InputPicture(0));
      ExpectGridOver(dir + L"c.png", InputPicture(2));
    }
  }
}

// stderr is a pipe here: one line per image written, unless -q; --progress
// forces the terminal's line redrawn in place, cleared before the summary.
TEST(HostBatch, SaysOneLinePerImageOrDrawsOneLineInPlaceOrIsQuiet) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(WriteBytes(in + L"\\p" + std::to_wstring(k) + L".png", InputPng(k)));
  // `wroteLines` is the number of per-image lines, `redrawn` whether a carriage return may appear,
  // and `summary` whether a closing line is due. The --progress case takes the first branch below,
  // where the summary is checked as part of the exact text.
  const struct {
    const wchar_t* flag;
    int wroteLines;
    bool redrawn;
    bool summary;
  } cases[] = {{L"-j4", 8, false, true}, {L"--progress", 0, true, true}, {L"-q", 0, false, false}};
  int run = 0;
  for (const auto& c : cases) {
    const std::wstring out = folder / (L"out" + std::to_wstring(++run));
    const HostRun result = RunHost({L"apply", in, L"-d", out, c.flag, L"--dir", folder.path()});
    const std::string shown = Utf8(c.flag);
    EXPECT_EQ(result.exitCode, 0u) << shown << ": " << result.err;
    // The running number before the slash is left out of the search, so the order in which workers
    // finish does not matter; the 8 after it is the total.
    EXPECT_EQ(CountOf(result.err, " / 8 wrote " + Utf8(out) + "\\p"), c.wroteLines) << shown << ": " << result.err;
    // One carriage return anywhere fails the plain and the quiet case, so line ends have to reach
    // this test as bare newlines.
    EXPECT_EQ(result.err.find('\r') != std::string::npos, c.redrawn) << shown << ": " << result.err;
    if (c.redrawn) {
      // The first drawing has to come before any image is done, with the count at 0.
      EXPECT_NE(result.err.find("\r0 / 8  "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(" left"), std::string::npos) << "an estimate of what remains: " << result.err;
      // What follows the last carriage return is what stays on the line. It must be the summary
      // alone, with no blanks or rest of the progress text in front.
      const std::string after = result.err.substr(result.err.find_last_of('\r') + 1);
      EXPECT_EQ(after, "qrlhost: 8 written\n") << "the line is cleared before the summary";
    } else if (c.summary) {
      ExpectWholeLines(result.err);
      EXPECT_EQ(LastLine(result.err), "qrlhost: 8 written");
    } else {
      EXPECT_TRUE(result.err.empty()) << shown << ": " << result.err;
    }
  }
}

// -o takes one input: a pattern is expanded for it as the shell would, a
// folder or several matches are usage errors.
TEST(HostBatch, TheSingleImageFormTakesAPatternOfOneFile) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"only1.png", InputPng(1)));
  ASSERT_TRUE(WriteBytes(folder / L"two1.png", InputPng(2)));
  ASSERT_TRUE(WriteBytes(folder / L"two2.png", InputPng(3)));
  const HostRun one = RunHost({L"apply", folder / L"only?.png", L"-o", folder / L"out.png", L"--dir", folder.path()});
  EXPECT_EQ(one.exitCode, 0u) << one.err;
  ExpectGridOver(folder / L"out.png", InputPicture(1));
  // An empty `input` stands for the test folder itself. Asking for the impossible (two files or a
  // folder for one output) gives 2, while a pattern that finds nothing gives 1, like an image that
  // fails.
  const struct {
    const wchar_t* input;
    DWORD exitCode;
    const char* says;
  } cases[] = {
      {L"two*.png", 2, "matches 2 files and -o takes one; use -d DIR"},
      {L"", 2, "is a folder: to filter the images in it, give the output folder with -d DIR"},
      {L"none*.png", 1, "no file matches"},
      {L"missing\\*.png", 1, "missing\\*.png (there is no such folder)"},
  };
  for (const auto& c : cases) {
    const std::wstring input = c.input[0] ? folder / c.input : folder.path();
    const HostRun run = RunHost({L"apply", input, L"-o", folder / L"other.png", L"--dir", folder.path()});
    EXPECT_EQ(run.exitCode, c.exitCode) << Utf8(input) << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << Utf8(input) << ": " << run.err;
  }
  // out.png comes from the first run. other.png, which the four refused runs named as their
  // output, must not be there.
  EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"only1.png", L"out.png", L"two1.png", L"two2.png"}));
}

}  // namespace
