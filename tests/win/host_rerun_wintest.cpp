// qrlhost apply run twice, and through pipes, as a user runs it: a second
// run never takes the first run's outputs as inputs; standard input and
// output carry one image each way; --files-from takes a list of inputs, also
// from a pipe, as GNU parallel hands each job its share.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

// The size and the colours both depend on the index, so outputs of different inputs cannot be
// mistaken for each other. Index 1 is 31 x 20 and its first pixel has red 30, green 0 and blue 71;
// index 3 is 35 x 22.
Picture InputPicture(int index) {
  // MakePicture takes a plain function pointer, which a lambda with captures does not convert to,
  // so the index reaches the lambda through this static. Two threads must not call this function
  // at once.
  static int current = 0;
  current = index;
  return MakePicture(29 + 2 * index, 19 + index, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((30 * current + 5 * x) & 0xFF) << 16 |
           static_cast<uint32_t>((11 * y + x) & 0xFF) << 8 | static_cast<uint32_t>((70 + 3 * y + current) & 0xFF);
  });
}

// Without alpha, as each pixel is opaque anyway; PNG keeps the colours exactly, so the picture can
// be made again later and compared with an output.
std::vector<uint8_t> InputPng(int index) { return EncodePicture(InputPicture(index), ImageKind::kPng, false); }

// Every file under `folder`, as paths from it ("sub\b.png"), sorted.
void CollectTree(const std::wstring& folder, const std::wstring& below, std::vector<std::wstring>* names) {
  WIN32_FIND_DATAW found;
  // The parts are joined as they are: `folder` must end in a backslash, and `below` is empty or
  // ends in one.
  const HANDLE search = FindFirstFileW((folder + below + L"*").c_str(), &found);
  // A folder that cannot be searched adds no names, so a missing one looks the same as an empty
  // one.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // These two entries lead back to the folder itself and its parent; following them would
    // recurse without end.
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Folders are entered but not listed themselves, so an empty one leaves no trace in the
      // result.
      CollectTree(folder, below + name + L"\\", names);
    } else {
      names->push_back(below + name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::vector<std::wstring> Tree(const std::wstring& folder) {
  std::vector<std::wstring> names;
  CollectTree(folder, L"", &names);
  // The order in which a search finds files depends on the file system. Sorting goes by code unit,
  // where '-' comes before '.', so a-grid.png precedes a.png, and the expected lists have to be
  // written in that order.
  std::sort(names.begin(), names.end());
  return names;
}

// One string per list makes a failed comparison print both trees readably.
std::string Joined(const std::vector<std::wstring>& names) {
  std::string text;
  for (const std::wstring& name : names) text += (text.empty() ? "" : " ") + Utf8(name);
  return text;
}

std::string LastLine(const std::string& text) {
  // Newlines at the end are passed over first, so the result is the last line that has text. For
  // "a\nb\n" end is 2 and start is 1, which gives one character from position 2, "b".
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  // The search goes on one character after each hit, so hits that overlap are counted too.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// The same command twice over in\ (a.png, b.png, sub\c.png): what the
// second run says and what the folder holds after it.
TEST(HostRerun, ASecondRunTakesNoOutputOfTheFirstAsInput) {
  // In the first case the second run meets four pictures: a.png and b.png, whose outputs exist by
  // now, and the two -grid files the first run wrote. That gives two skips of each kind and exit
  // status 1. sub\c.png is not counted there, because -r is not given.
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;  // after "apply"; IN stands for the input folder
    DWORD firstExit, secondExit;
    const char* secondSays;  // the second run's last line, or a part of its one message
    std::vector<std::wstring> tree;  // in\ after the second run
  } cases[] = {
      {"in place with --suffix", {L"IN", L"-d", L"IN", L"--suffix", L"-grid"}, 0, 1,
       "qrlhost: 0 written, 2 skipped (exists), 2 skipped (an earlier output)",
       {L"a-grid.png", L"a.png", L"b-grid.png", L"b.png", L"sub\\c.png"}},
      {"... with -y", {L"IN", L"-d", L"IN", L"--suffix", L"-grid", L"-y"}, 0, 0,
       "qrlhost: 2 written, 2 skipped (an earlier output)",
       {L"a-grid.png", L"a.png", L"b-grid.png", L"b.png", L"sub\\c.png"}},
      {"... and -r", {L"IN", L"-r", L"-d", L"IN", L"--suffix", L"-grid", L"-y"}, 0, 0,
       "qrlhost: 3 written, 3 skipped (an earlier output)",
       {L"a-grid.png", L"a.png", L"b-grid.png", L"b.png", L"sub\\c-grid.png", L"sub\\c.png"}},
      {"-r into a folder inside", {L"IN", L"-r", L"-d", L"IN\\out", L"-y"}, 0, 0, "qrlhost: 3 written",
       {L"a.png", L"b.png", L"out\\a.png", L"out\\b.png", L"out\\sub\\c.png", L"sub\\c.png"}},
      {"... spelled with a slash", {L"IN", L"-r", L"-d", L"IN/out/", L"-y"}, 0, 0, "qrlhost: 3 written",
       {L"a.png", L"b.png", L"out\\a.png", L"out\\b.png", L"out\\sub\\c.png", L"sub\\c.png"}},
      {"the input folder itself", {L"IN", L"-d", L"IN", L"-y"}, 2, 2,
       "is the folder of the input", {L"a.png", L"b.png", L"sub\\c.png"}},
      {"the output folder named as an input", {L"IN\\a.png", L"IN\\out", L"-d", L"IN\\out", L"-y"}, 1, 2,
       "give --suffix", {L"a.png", L"b.png", L"out\\a.png", L"sub\\c.png"}},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so the first run starts without outputs of another case.
    HostTestFolder folder;
    const std::wstring in = folder / L"in";
    ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((in + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(in + L"\\a.png", InputPng(1)));
    ASSERT_TRUE(WriteBytes(in + L"\\b.png", InputPng(2)));
    ASSERT_TRUE(WriteBytes(in + L"\\sub\\c.png", InputPng(3)));
    // --dir names the parent of in\, so anything put there directly stays out of the tree that is
    // compared.
    std::vector<std::wstring> arguments = {L"apply", L"--dir", folder.path()};
    for (std::wstring argument : c.arguments) {
      // Just the leading IN is replaced and the rest kept as spelled: IN\out becomes the input
      // folder followed by \out, and IN/out/ keeps its slashes, which is what that case is about.
      // The loop works on a copy, so the table stays as it was.
      if (argument.compare(0, 2, L"IN") == 0) argument = in + argument.substr(2);
      arguments.push_back(argument);
    }
    const HostRun first = RunHost(arguments);
    EXPECT_EQ(first.exitCode, c.firstExit) << c.name << ", the first run: " << first.err;
    // The very same arguments, with nothing touched in between: what differs from the first run is
    // due to the files that run left.
    const HostRun second = RunHost(arguments);
    EXPECT_EQ(second.exitCode, c.secondExit) << c.name << ": " << second.err;
    if (c.secondExit == 2) {
      // A refusal is checked by parts of its text, since the message may name paths of the
      // temporary folder. Counting the prefix shows that it is one message and not one for each
      // input.
      EXPECT_EQ(CountOf(second.err, "qrlhost: "), 1) << c.name << ": one message: " << second.err;
      EXPECT_NE(second.err.find(c.secondSays), std::string::npos) << c.name << ": " << second.err;
      EXPECT_NE(second.err.find("--suffix"), std::string::npos) << c.name << ": " << second.err;
    } else {
      EXPECT_EQ(LastLine(second.err), c.secondSays) << c.name << ": " << second.err;
    }
    EXPECT_EQ(Joined(Tree(in + L"\\")), Joined(c.tree)) << c.name;
    for (const std::wstring& name : c.tree) {
      // Outputs are known by "grid" in the name or by lying under out\; the other files in the
      // tree are inputs and are not compared here.
      if (name.find(L"grid") != std::wstring::npos || name.compare(0, 4, L"out\\") == 0) {
        // The first letter of the file name tells which input it came from: out\sub\c.png gives
        // 'c', so index 3, as written above with InputPng(3).
        const wchar_t first = name[name.find_last_of(L'\\') == std::wstring::npos ? 0 : name.find_last_of(L'\\') + 1];
        const int index = first - L'a' + 1;
        EXPECT_TRUE(IsGridOver(in + L"\\" + name, InputPicture(index))) << c.name << ": " << Utf8(name);
      }
    }
  }
}

// A file that cannot be opened gives an empty text, so callers that must tell missing from empty
// look at the attributes first.
std::string TextOf(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  ReadBytes(path, &bytes);
  return std::string(bytes.begin(), bytes.end());
}

// "-" is standard input and output, in binary: the bytes that arrive are
// those the same run writes to a file, and nothing else goes to stdout.
TEST(HostPipes, StandardInputAndOutputCarryOneImageEachWay) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"in.jpg", EncodePicture(InputPicture(1), ImageKind::kJpeg, false)));
  ASSERT_TRUE(WriteBytes(folder / L"in.png", InputPng(2)));
  // A real file named "-" lets the ./- case show that the file is read and not standard input. The
  // later .\- case overwrites it, so the order of these two cases matters.
  ASSERT_TRUE(WriteBytes(folder / L"-", InputPng(2)));
  // What the same runs write from and to files.
  for (const auto& reference : {std::make_pair(L"in.jpg", L"ref-jpg.png"), std::make_pair(L"in.png", L"ref-png.png"),
                                std::make_pair(L"in.png", L"ref.bmp")}) {
    // The references come from the same program, run from file to file. The cases below therefore
    // show that pipes change nothing in the bytes, not that the grid is right.
    const HostRun run = RunHost({L"apply", folder / reference.first, L"-o", folder / reference.second, L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
  }
  // These two are markers compared by address, not by text, so the table has to use the variables
  // themselves and not literals that read the same.
  const char* kEmpty = "";
  const char* kAbsent = "(absent)";
  // The cases run in this order in one folder and leave their files there, so a name expected to
  // be absent must not be written by any case before it. A null reference asks just that the file
  // has some bytes. In a pipeline the shell reports the status of the last program, so the exit of
  // the first qrlhost in a chain is not seen. The writer of the named pipe runs in the background
  // because opening a FIFO waits for the other end.
  const struct {
    const char* name;
    const char* command;
    int exit;
    const char* says;  // in stderr (err)
    std::vector<std::pair<const char*, const char*>> files;  // name, the reference its bytes equal (or kEmpty, kAbsent)
  } cases[] = {
      {"a JPEG from standard input", "QRL apply - -o out1.png --dir . <in.jpg >stdout1 2>err", 0, "wrote out1.png",
       {{"out1.png", "ref-jpg.png"}, {"stdout1", kEmpty}}},
      {"to standard output", "QRL apply in.png -o - --format png --dir . >out2.png 2>err", 0, "wrote standard output",
       {{"out2.png", "ref-png.png"}}},
      {"... with -v and --progress, which stay on stderr",
       "QRL apply in.png -o - --format png -v --progress --dir . >out3.png 2>err", 0, "in.png: grid 16",
       {{"out3.png", "ref-png.png"}}},
      {"from one pipe to the next",
       "cat in.png | QRL apply - -o - --format png --dir . 2>err | QRL apply - -o out4.bmp --dir . 2>>err", 0,
       "wrote out4.bmp", {{"out4.bmp", "ref.bmp"}}},
      {"a file named - is ./-", "QRL apply ./- -o out5.png --dir . 2>err", 0, "wrote out5.png", {{"out5.png", "ref-png.png"}}},
      {"... and .\\- as an output", "QRL apply in.png -o '.\\-' --format png -y --dir . >stdout6 2>err", 0, "wrote .\\-",
       {{"-", "ref-png.png"}, {"stdout6", kEmpty}}},
      {"-o - needs --format", "QRL apply in.png -o - --dir . >out7 2>err", 2, "-o - writes to standard output",
       {{"out7", kEmpty}}},
      {"standard input into a folder", "QRL apply - -d outdir --dir . <in.png 2>err", 2, "has no name to write under",
       {{"outdir", kAbsent}}},
      {"standard input that is no image", "echo hello | QRL apply - -o bad.png --dir . 2>err", 1,
       "cannot read standard input: ", {{"bad.png", kAbsent}}},
      {"empty standard input", "QRL apply - -o bad.png --dir . </dev/null 2>err", 1,
       "cannot read standard input: it is empty", {{"bad.png", kAbsent}}},
      {"a list on standard input", "printf 'in.png\\n\\nin.jpg\\n' | QRL apply --files-from - -d listed --dir . 2>err", 0,
       "qrlhost: 2 written", {{"listed\\in.png", "ref-png.png"}, {"listed\\in.jpg", nullptr}}},
      {"a list with CRLF", "printf 'in.png\\r\\n\\r\\n' >list.txt && QRL apply --files-from list.txt -d crlf --dir . 2>err",
       0, "qrlhost: 1 written", {{"crlf\\in.png", "ref-png.png"}}},
      {"a list naming - while on standard input", "echo - | QRL apply --files-from - -d x --dir . 2>err", 2,
       "names - (standard input)", {{"x", kAbsent}}},
      // A list that is not a plain file is read to its end, or refused.
      {"a list from a named pipe",
       "mkfifo fifo && (printf 'in.png\\n' >fifo &) && QRL apply --files-from fifo -d fifoed --dir . 2>err", 0,
       "qrlhost: 1 written", {{"fifoed\\in.png", "ref-png.png"}}},
      {"a list from /dev/stdin", "printf 'in.png\\n' | QRL apply --files-from /dev/stdin -d devin --dir . 2>err", 0,
       "qrlhost: 1 written", {{"devin\\in.png", "ref-png.png"}}},
      {"a list that is a folder", "mkdir -p listdir && QRL apply --files-from listdir -d x --dir . 2>err", 1,
       "cannot read the list of inputs listdir: it is a folder, not a list of names", {{"x", kAbsent}}},
      {"a folder on standard input as the list", "QRL apply --files-from - -d x --dir . <. 2>err", 1,
       "from standard input: it is a folder", {{"x", kAbsent}}},
      {"a list without end", "QRL apply --files-from /dev/zero -d x --dir . 2>err", 1,
       "/dev/zero: it is longer than 256 MiB, more than one run takes: split it", {{"x", kAbsent}}},
      {"... on standard input", "yes | QRL apply --files-from - -d x --dir . 2>err", 1, "it is longer than 256 MiB",
       {{"x", kAbsent}}},
      // Standard input as an image: refused from its first bytes.
      {"standard input without end that is no image", "QRL apply - -o zero.png --dir . </dev/zero 2>err", 1,
       "cannot read standard input: it is not an image qrlhost reads", {{"zero.png", kAbsent}}},
      {"a folder on standard input", "QRL apply - -o folder.png --dir . <. 2>err", 1,
       "cannot read standard input: it is a folder, not a file", {{"folder.png", kAbsent}}},
  };
  for (const auto& c : cases) {
    // ShellIn replaces QRL with the full command and changes to the folder first, so plain names
    // in the commands lie there. It returns -1 when the shell gave no status in time, which
    // matches no case.
    const int status = ShellIn(folder.path(), c.command);
    const std::string err = TextOf(folder / L"err");
    EXPECT_EQ(status, c.exit) << c.name << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    for (const auto& file : c.files) {
      const std::wstring path = folder / Utf16(file.first);
      // Asked before reading, because TextOf gives an empty text for a missing file as well.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (file.second == kAbsent) {
        EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES) << c.name << ": " << file.first << " was made";
        continue;
      }
      // This ends the whole test, so the cases after it do not run.
      ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << c.name << ": no " << file.first << "; " << err;
      const std::string bytes = TextOf(path);
      // Null has to be ruled out before the last branch, which makes a string from the pointer.
      if (file.second == nullptr) {
        EXPECT_FALSE(bytes.empty()) << c.name << ": " << file.first;
      } else if (file.second == kEmpty) {
        EXPECT_TRUE(bytes.empty()) << c.name << ": " << file.first << " holds " << bytes.size() << " bytes";
      } else {
        // The message gives names and sizes; EXPECT_EQ would print the binary contents.
        EXPECT_TRUE(bytes == TextOf(folder / Utf16(file.second)))
            << c.name << ": " << file.first << " (" << bytes.size() << " bytes) is not " << file.second;
      }
    }
  }
}

}  // namespace
