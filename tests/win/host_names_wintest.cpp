// Names qrlhost meets on other systems (Linux under Wine, a share, a
// case-sensitive folder): names Windows takes for a device or cannot hold
// fail one by one and nothing is made for them; names that differ only in
// case are two files; inputs of one name from two folders have a way
// through; --suffix takes a file named on its own as an input. The files
// are made by a shell, which can make any name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_support.h"

namespace {

Picture InputPicture(int index) {
  static int current = 0;
  current = index;
  return MakePicture(23 + index, 17 + index, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((40 * current + 3 * x) & 0xFF) << 16 |
           static_cast<uint32_t>((13 * y + x) & 0xFF) << 8 | static_cast<uint32_t>((90 + 5 * y) & 0xFF);
  });
}

std::string TextOf(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  ReadBytes(path, &bytes);
  return std::string(bytes.begin(), bytes.end());
}

// in/: ok.png and names Windows cannot hold; deep/: a folder named as a
// device and one that is not; twins/: IMG_1.png and img_1.png, two
// pictures; a/p.png and b/p.png, two pictures; in2/: photo.png and
// photo-grid.png; cr/: a name with a CR in it. One.png and two.png are
// pictures 1 and 2.
const char kSetUp[] =
    "mkdir in deep deep/con deep/ok twins a b in2 cr && cp one.png in/ok.png && "
    "for n in aux.png nul.png COM1.png con.jpg 'shot-10:00:00.png' 'back\\slash.png' 'what?.png' 'trail.png.'; do "
    "cp one.png \"in/$n\"; done && cp one.png deep/con/a.png && cp one.png deep/ok/b.png && "
    "cp one.png twins/IMG_1.png && cp two.png twins/img_1.png && cp one.png a/p.png && cp two.png b/p.png && "
    "cp one.png in2/photo.png && cp two.png in2/photo-grid.png && cp one.png \"$(printf 'cr/a\\rb.png')\"";

// The names Windows cannot remove, removed by the shell that made them.
void RemoveOddNames(const HostTestFolder& folder) { ShellIn(folder.path(), "rm -rf in deep cr twins"); }

TEST(HostNames, NamesWindowsCannotHoldFailAloneAndTwinsAndTwoFoldersAreSaidInWords) {
  const struct {
    const char* name;
    const char* command;  // QRL is qrlhost; its stderr goes to err
    int exit;
    std::vector<const char*> says;  // parts of err
    const char* tree;  // `find out`, sorted ("" for no out)
  } cases[] = {
      {"a folder holding names Windows cannot hold", "QRL apply in -d out --dir . 2>err", 1,
       {"cannot read in\\aux.png: AUX is the name of a device on Windows, whatever its extension",
        "in\\nul.png: NUL is the name", "in\\COM1.png: COM1 is", "in\\con.jpg: CON is",
        "in\\shot-10:00:00.png: the name holds ':', which Windows names cannot",
        "in\\back\\slash.png: the name holds '\\'", "in\\what?.png: the name holds '?'",
        "1 written, 7 failed"},
       "out\nout/ok.png\n"},
      {"-r enters no folder named as a device", "QRL apply deep -r -d out --dir . 2>err", 1,
       {"cannot read deep\\con: CON is the name of a device on Windows, whatever its extension (a folder: not searched)"},
       "out\nout/ok\nout/ok/b.png\n"},
      {"typed names: a device's, a colon past the drive, a trailing dot",
       "QRL apply in/nul.png 'in/shot-10:00:00.png' in/trail.png. in/ok.png -d out --dir . 2>err", 1,
       {"cannot read in/nul.png: NUL is the name", "cannot read in/shot-10:00:00.png: the name holds ':'",
        "cannot read in/trail.png.: the name ends in a dot, which Windows drops from names"},
       "out\nout/ok.png\n"},
      {"a device's name alone", "QRL apply in/aux.png -o out.png --dir . 2>err", 1, {"AUX is the name of a device"}, ""},
      {"-o named as a device", "QRL apply in/ok.png -o prn.png --dir . 2>err", 2, {"will not write prn.png: PRN is"}, ""},
      {"a list named as a device", "printf 'in/ok.png\\n' >nul.txt && QRL apply --files-from nul.txt -d out --dir . 2>err",
       1, {"cannot read the list of inputs nul.txt: NUL is the name of a device"}, ""},
      {"a CR in a name is shown, not sent", "QRL apply cr -d out --dir . 2>err", 1,
       {"cannot read cr\\a<CR>b.png: the name holds a control character"}, ""},
      {"twins in a folder", "QRL apply twins -d out --dir . 2>err", 2,
       {"twins\\IMG_1.png and twins\\img_1.png would both be written as out\\IMG_1.png; nothing was written (their "
        "names differ only in case, which a Windows folder takes as one name: rename one of them)"},
       ""},
      {"twins typed", "QRL apply twins/IMG_1.png twins/img_1.png -d out --dir . 2>err", 2,
       {"twins/IMG_1.png and twins/img_1.png would both be written", "differ only in case"}, ""},
      {"twins in a list", "printf 'twins/img_1.png\\ntwins/IMG_1.png\\n' | QRL apply --files-from - -d out --dir . 2>err",
       2, {"twins/img_1.png and twins/IMG_1.png would both be written", "differ only in case"}, ""},
      {"one name from two folders", "QRL apply a/p.png b/p.png -d out --dir . 2>err", 2,
       {"a/p.png and b/p.png would both be written as out\\p.png; nothing was written (they lie in different "
        "folders: --keep-folders writes each under its own folder in out)"},
       ""},
      {"--keep-folders", "QRL apply a/p.png b/p.png -d out --keep-folders --dir . 2>err", 0, {"2 written"},
       "out\nout/a\nout/a/p.png\nout/b\nout/b/p.png\n"},
      {"--keep-folders: an input outside the current folder",
       "(cd a && QRL apply p.png ../b/p.png -d ../out --keep-folders --dir .. 2>../err)", 1,
       {"cannot place ../b/p.png under ../out: --keep-folders keeps the folders from the current folder"},
       "out\nout/p.png\n"},
      {"--suffix: a file named on its own is done", "QRL apply in2/photo-grid.png -d out --suffix -grid --dir . 2>err", 0,
       {"1 written"}, "out\nout/photo-grid-grid.png\n"},
      {"--suffix: no earlier output where this run does not write", "QRL apply in2 -d out --suffix -grid --dir . 2>err",
       0, {"2 written"}, "out\nout/photo-grid-grid.png\nout/photo-grid.png\n"},
      {"--suffix in place: what is left out is said without -v",
       "QRL apply in2 -d in2 --suffix -grid -y --dir . 2>err", 0,
       {"note: in2\\photo-grid.png is left out: an earlier output, made from in2\\photo.png",
        "1 written, 1 skipped (an earlier output)"},
       ""},
  };
  for (const auto& c : cases) {
    HostTestFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"one.png", EncodePicture(InputPicture(1), ImageKind::kPng, false)));
    ASSERT_TRUE(WriteBytes(folder / L"two.png", EncodePicture(InputPicture(2), ImageKind::kPng, false)));
    ASSERT_EQ(ShellIn(folder.path(), kSetUp), 0) << c.name;
    const int status =
        ShellIn(folder.path(), std::string(c.command) + "; s=$?; find out 2>/dev/null | sort >tree; (exit $s)");
    const std::string err = TextOf(folder / L"err");
    EXPECT_EQ(status, c.exit) << c.name << ": " << err;
    for (const char* part : c.says) EXPECT_NE(err.find(part), std::string::npos) << c.name << ": " << part << "\n" << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << c.name << ": a control character reached the terminal";
    EXPECT_EQ(TextOf(folder / L"tree"), c.tree) << c.name;
    if (std::string(c.name) == "--keep-folders") {
      EXPECT_TRUE(IsGridOver(folder / L"out\\a\\p.png", InputPicture(1)));
      EXPECT_TRUE(IsGridOver(folder / L"out\\b\\p.png", InputPicture(2)));
    }
    RemoveOddNames(folder);
  }
}

// Each twin named alone is read as itself, not as the other.
TEST(HostNames, EachTwinIsReadAsItself) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"one.png", EncodePicture(InputPicture(1), ImageKind::kPng, false)));
  ASSERT_TRUE(WriteBytes(folder / L"two.png", EncodePicture(InputPicture(2), ImageKind::kPng, false)));
  ASSERT_EQ(ShellIn(folder.path(), kSetUp), 0);
  EXPECT_EQ(ShellIn(folder.path(), "QRL apply twins/IMG_1.png -o upper.png --dir . 2>err && "
                                   "QRL apply twins/img_1.png -o lower.png --dir . 2>>err"),
            0)
      << TextOf(folder / L"err");
  EXPECT_TRUE(IsGridOver(folder / L"upper.png", InputPicture(1)));
  EXPECT_TRUE(IsGridOver(folder / L"lower.png", InputPicture(2)));
  RemoveOddNames(folder);
}

}  // namespace
