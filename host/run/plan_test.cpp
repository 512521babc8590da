/*
 * Checks MakePlan, which turns a request and the listings of its inputs into jobs, failures,
 * warnings and perhaps a usage error, without touching a disk. Listing builds what a search of an
 * input would have found, and Answers replies to MakePlan's questions about names; both rest on
 * Full and Key, so they agree on how names are folded. Jobs flattens a plan to one line of text,
 * which the tests compare with the expected line. In the tables, a row that expects a usage error
 * expects no jobs beside it.
 */
#include "host/run/plan.h"

#include <gtest/gtest.h>

#include <set>

#include "host/run/paths.h"

namespace {

using Kind = InputListing::Kind;

// Folds A to Z alone, whatever the locale, and leaves other bytes as they are, so a UTF-8 name
// keeps its length and its non-ASCII letters.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// A name's full path from the test's current folder C:\Here, with one
// kind of slash.
std::string Full(std::string text) {
  // The slashes are turned first, so the checks below need to look for backslashes alone:
  // "./a.png" becomes ".\a.png" here and "C:\Here\a.png" at the end.
  for (char& c : text) c = c == '/' ? '\\' : c;
  // A colon in second place marks a name with a drive, which is taken as full already. Nothing
  // here resolves ".." or drops a trailing separator: "In/" gives "C:\Here\In\".
  if (text.size() > 1 && text[1] == ':') return text;
  if (text == ".") return "C:\\Here";
  if (text.compare(0, 2, ".\\") == 0) text = text.substr(2);
  return "C:\\Here\\" + text;
}

// A name's key as the file system gives it: the full path in one case.
std::string Key(const std::string& text) { return Lower(Full(text)); }

// A listing whose files' keys are their folded names under the input, as
// the file system would give them.
InputListing Listing(const std::string& input, Kind kind, std::vector<std::string> files = {}) {
  // The listing starts without files and with an empty reason; tests that need sub-folders, loops
  // or refused names set those fields on the result.
  InputListing listing{input, kind, {}, false, ""};
  for (const std::string& file : files) {
    listing.files.push_back({file, Key(kind == Kind::kPattern ? FolderPart(input) + file : JoinPath(input, file))});
  }
  // A file given as the input is listed as one entry with an empty name, since the input is
  // already its whole path. Names passed in `files` are replaced.
  if (kind == Kind::kFile) listing.files = {{"", Key(input)}};
  return listing;
}

// The file system of a test: keys as Key gives them, and the files that
// exist are those of `files` besides.
// In a case-sensitive folder, names that differ in case are two files.
FileSystemAnswers Answers(const std::set<std::string>& files = {}, bool caseSensitive = false) {
  // Folding both the stored names and the name asked for lets "in\b.tif" be found under any case
  // and either slash.
  std::set<std::string> keys;
  for (const std::string& file : files) keys.insert(Key(file));
  // The lambda holds its own copy of the set, because the answers are used after this function has
  // returned and its locals are gone.
  return {Key, [keys](const std::string& path) { return keys.count(Key(path)) > 0; }, Full,
          [caseSensitive](const std::string& a, const std::string& b) {
            // The key above stays folded even in a case-sensitive folder, so p\IMG_1.JPG and
            // p\img_1.jpg share one key there. This answer alone tells MakePlan that they are two
            // files.
            return caseSensitive ? Full(a) == Full(b) : Key(a) == Key(b);
          }};
}

// The last field is the reason, which ends up in the failure: "cannot read gone.png: there is no
// such file".
InputListing Missing(const std::string& input) { return {input, Kind::kNotFound, {}, false, "there is no such file"}; }

// Writes each job as "input > output format", joined by "; " in the order of the plan, so
// comparing the text checks the order and the number of jobs too. A plan without jobs gives an
// empty string.
std::string Jobs(const Plan& plan) {
  std::string text;
  for (const PlannedJob& job : plan.jobs) {
    text += (text.empty() ? "" : "; ") + job.input + " > " + job.output + " " + FormatName(job.format);
  }
  return text;
}

// Separates the two ways a plan says no. A failure belongs to one input and lets the rest go on:
// gone.png fails while b.png is still planned as out\b.png. A usage error refuses the whole
// command, as when two inputs would be written under one name, and then neither jobs nor failures
// may be left.
TEST(Plan, NamesEveryJobOrRefusesBeforeAnyWork) {
  // The requests below are copies of `many` (a folder of outputs) or `one` (a single named output)
  // with a field or two changed. A field set on either of them after a copy is taken does not
  // reach that copy.
  PlanRequest many;
  many.outDir = "out";
  PlanRequest png = many;
  // A format given here replaces the input's extension: a.jpg goes to out\a.png. That is also how
  // a.png and a.jpg come to collide in a later row.
  png.format = OutputFormat::kPng;
  PlanRequest suffixed = many;
  // The suffix goes between stem and extension, and the input's folder is dropped: d\a.jpg becomes
  // out\a-grid.jpg.
  suffixed.suffix = "-grid";
  PlanRequest tree = many;
  // With the tree kept, the part below the input is repeated under the output folder, but not the
  // input's own name: photos\2024\b.jpg goes to out\2024\b.jpg.
  tree.recursive = true;
  PlanRequest one;
  one.output = "g.png";
  PlanRequest toFolder = one;
  // The name g.png looks like a file's, so this flag is the one thing that can have it refused as
  // a folder.
  toFolder.outputIsFolder = true;
  PlanRequest slash = one;
  // Here the flag stays unset, and the separator at the end must be enough to tell a folder, with
  // either kind of slash.
  slash.output = "gridded/";
  PlanRequest backslash = one;
  backslash.output = "gridded\\";
  PlanRequest mismatch = one;
  mismatch.output = "x.jpg";
  // The format asked for wins over the one the name suggests: the job writes x.jpg as png.
  mismatch.format = OutputFormat::kPng;
  PlanRequest noExtension = one;
  // Without an extension the name tells no format either. The row expects the message about the
  // folder, so that check has to come before the one for the format.
  noExtension.output = "gridded";
  noExtension.outputIsFolder = true;
  PlanRequest unknown = one;
  unknown.output = "g.heic";
  PlanRequest toStdout = one;
  // "-" has no extension to take a format from, so the request names one.
  toStdout.output = "-";
  toStdout.format = OutputFormat::kGif;

  InputListing subfoldersOnly = Listing("photos", Kind::kFolder);
  // No files but some sub-folders: the failure must then point to -r instead of saying that the
  // folder has no image files.
  subfoldersOnly.hasSubfolders = true;
  InputListing sameFileTwice = Listing("p", Kind::kFolder, {"a.png"});
  // The second entry has another spelling but the same key, c:\here\p\a.png, and the file system
  // calls the two one file. The first spelling is the one that stays in the job.
  sameFileTwice.files.push_back({"A.PNG", Key("p\\a.png")});

  const struct {
    const char* name;
    PlanRequest request;
    std::vector<InputListing> listings;
    // Compared as a whole, unlike the two fields after it, which hold only parts of the messages.
    std::string jobs;
    std::vector<std::string> failures;  // each a part of one failure's words, in order
    std::string usage;                  // a part of the usage error, or empty for none
  } cases[] = {
      {"a file", many, {Listing("a.png", Kind::kFile)}, "a.png > out\\a.png png", {}, ""},
      {"a folder's files keep their names and formats",
       many, {Listing("photos\\", Kind::kFolder, {"a.jpg", "b.TIF"})},
       "photos\\a.jpg > out\\a.jpg jpeg; photos\\b.TIF > out\\b.TIF tiff", {}, ""},
      {"a pattern keeps the folder as spelled", many, {Listing("in/*.gif", Kind::kPattern, {"x.gif"})},
       "in/x.gif > out\\x.gif gif", {}, ""},
      {"--format changes the extension", png, {Listing("a.jpg", Kind::kFile), Listing("b.png", Kind::kFile)},
       "a.jpg > out\\a.png png; b.png > out\\b.png png", {}, ""},
      {"a suffix goes before the extension", suffixed, {Listing("d\\a.jpg", Kind::kFile)},
       "d\\a.jpg > out\\a-grid.jpg jpeg", {}, ""},
      {"-r mirrors the sub-folders", tree, {Listing("photos", Kind::kFolder, {"a.jpg", "2024\\b.jpg", "2024\\x\\c.png"})},
       "photos\\a.jpg > out\\a.jpg jpeg; photos\\2024\\b.jpg > out\\2024\\b.jpg jpeg; "
       "photos\\2024\\x\\c.png > out\\2024\\x\\c.png png",
       {}, ""},
      {"-r: one name in two sub-folders is two outputs", tree,
       {Listing("photos", Kind::kFolder, {"2023\\a.jpg", "2024\\a.jpg"})},
       "photos\\2023\\a.jpg > out\\2023\\a.jpg jpeg; photos\\2024\\a.jpg > out\\2024\\a.jpg jpeg", {}, ""},
      {"one file through two inputs is done once", many,
       {Listing("p", Kind::kFolder, {"a.png"}), Listing("p\\*.png", Kind::kPattern, {"a.png"})}, "p\\a.png > out\\a.png png",
       {}, ""},
      {"one file in two spellings is done once", many, {sameFileTwice}, "p\\a.png > out\\a.png png", {}, ""},
      {"an extension the host does not write", many, {Listing("a.jfif", Kind::kFile), Listing("b.png", Kind::kFile)},
       "b.png > out\\b.png png", {"which format to write for a.jfif: its extension is none of .png .jpg", }, ""},
      {"a missing input fails alone", many, {Missing("gone.png"), Listing("b.png", Kind::kFile)},
       "b.png > out\\b.png png", {"cannot read gone.png: there is no such file"}, ""},
      {"an empty folder and an empty pattern", many, {Listing("e", Kind::kFolder), Listing("*.bmp", Kind::kPattern)}, "",
       {"e has no image files in it", "no file matches *.bmp"}, ""},
      {"a folder of folders names -r", many, {subfoldersOnly}, "", {"sub-folders are not searched without -r"}, ""},
      {"two inputs, one name", png, {Listing("a.png", Kind::kFile), Listing("a.jpg", Kind::kFile)}, "", {},
       "a.png and a.jpg would both be written as out\\a.png"},
      {"names that differ in case only", many, {Listing("x\\a.png", Kind::kFile), Listing("y\\A.PNG", Kind::kFile)}, "",
       {}, "would both be written as out\\a.png"},
      {"collisions are checked across the tree", tree,
       {Listing("p", Kind::kFolder, {"s\\a.png"}), Listing("q", Kind::kFolder, {"S\\A.png"})}, "", {},
       "p\\s\\a.png and q\\S\\A.png would both be written"},
      {"-o: one file", one, {Listing("in.jpg", Kind::kFile)}, "in.jpg > g.png png", {}, ""},
      {"-o: a pattern of one file", one, {Listing("i*.jpg", Kind::kPattern, {"in.jpg"})}, "in.jpg > g.png png", {}, ""},
      {"-o: a pattern of two", one, {Listing("*.jpg", Kind::kPattern, {"a.jpg", "b.jpg"})}, "", {},
       "*.jpg matches 2 files and -o takes one"},
      {"-o: a folder input", one, {Listing("photos", Kind::kFolder, {"a.jpg"})}, "", {}, "photos is a folder"},
      {"-o: a missing input", one, {Missing("gone.jpg")}, "", {"cannot read gone.jpg"}, ""},
      {"-o naming a folder", toFolder, {Listing("a.png", Kind::kFile)}, "", {}, "g.png is a folder"},
      {"-o ending in a separator", slash, {Listing("a.png", Kind::kFile)}, "", {}, "gridded/ is a folder"},
      {"-o ending in a backslash", backslash, {Listing("a.png", Kind::kFile)}, "", {},
       "gridded\\ is a folder: -o names the file to write (for a folder of outputs, use -d DIR)"},
      {"-o with --format", mismatch, {Listing("a.png", Kind::kFile)}, "a.png > x.jpg png", {}, ""},
      {"-o naming a folder without an extension", noExtension, {Listing("a.png", Kind::kFile)}, "", {}, "gridded is a folder"},
      {"-o whose format no name tells", unknown, {Listing("a.png", Kind::kFile)}, "", {},
       "cannot tell the format of 'g.heic': give it one of the extensions .png .jpg .jpeg .bmp .tif .tiff .gif .webp .avif"},
      {"-o with two inputs from a list", one, {Listing("a.png", Kind::kFile), Listing("b.png", Kind::kFile)}, "", {},
       "-o takes one INPUT; for 2 inputs give the output folder with -d DIR"},
      {"standard input to a file", one, {{"-", Kind::kStandardInput, {}, false, ""}}, "- > g.png png", {}, ""},
      {"a file to standard output", toStdout, {Listing("a.jpg", Kind::kFile)}, "a.jpg > - gif", {}, ""},
      {"standard input into a folder", many, {Listing("a.png", Kind::kFile), {"-", Kind::kStandardInput, {}, false, ""}},
       "", {}, "- (standard input) has no name to write under in out: filter it with -o OUTPUT"},
  };
  for (const auto& c : cases) {
    const Plan plan = MakePlan(c.request, c.listings, Answers());
    EXPECT_EQ(Jobs(plan), c.jobs) << c.name;
    // Stops the test when the counts differ, since the loop below uses the expected count to index
    // the plan's failures.
    ASSERT_EQ(plan.failures.size(), c.failures.size()) << c.name;
    for (size_t i = 0; i < c.failures.size(); ++i) {
      EXPECT_NE(plan.failures[i].find(c.failures[i]), std::string::npos) << c.name << ": " << plan.failures[i];
    }
    // An empty string is found in any text, so a search could not show that there is no usage
    // error; that takes a comparison.
    if (c.usage.empty()) {
      EXPECT_EQ(plan.usageError, "") << c.name;
    } else {
      EXPECT_NE(plan.usageError.find(c.usage), std::string::npos) << c.name << ": " << plan.usageError;
      // Inputs that could have been done must not be left in a refused plan, or a caller might
      // start on them.
      EXPECT_TRUE(plan.jobs.empty() && plan.failures.empty()) << c.name << ": nothing is done";
    }
  }
}

// A file of a format this build does not read (HEIC without the system's
// codec) is named with its format, in a folder as in a pattern, and never
// becomes a job; one it reads and writes (AVIF) is a job as any other; one
// it reads but does not write needs --format.
TEST(Plan, NamesTheInputsOfAFormatThisBuildDoesNotRead) {
  PlanRequest withoutHeic;
  withoutHeic.outDir = "out";
  // Stands for a build that lacks one reader. Both b.HEIC and c.heif count as this format,
  // whatever the extension's case or spelling.
  withoutHeic.reads = [](ImageFormat format) { return format != ImageFormat::kHeif; };
  // A folder and a pattern are given together because their names are put together differently:
  // photos\b.HEIC is joined with a backslash, while more/c.heif keeps the slash as typed.
  const Plan unread = MakePlan(withoutHeic,
                               {Listing("photos", Kind::kFolder, {"a.png", "b.HEIC"}),
                                Listing("more/*", Kind::kPattern, {"c.heif", "d.avif"})},
                               Answers());
  EXPECT_EQ(Jobs(unread), "photos\\a.png > out\\a.png png; more/d.avif > out\\d.avif avif");
  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(unread.unread.size(), 2u);
  EXPECT_EQ(unread.unread[0].input, "photos\\b.HEIC");
  EXPECT_EQ(unread.unread[1].input, "more/c.heif");
  EXPECT_EQ(unread.unread[1].format, ImageFormat::kHeif);
  // Files that cannot be read for want of a codec are kept apart from failures. The text after <<
  // is evaluated only when the check fails, and then the list has a first entry.
  EXPECT_TRUE(unread.failures.empty()) << unread.failures.front();

  // `reads` is left as it comes, and b.heic now gets past the question of reading; what stops it
  // is that no output format follows from its extension.
  PlanRequest everything;
  everything.outDir = "out";
  const Plan readOnly = MakePlan(everything, {Listing("b.heic", Kind::kFile)}, Answers());
  ASSERT_EQ(readOnly.failures.size(), 1u);
  // The whole sentence is compared, with the list of formats taken from kFormatNames so that it
  // follows the table when a format is added.
  EXPECT_EQ(readOnly.failures[0],
            "cannot tell which format to write for b.heic: qrlhost reads HEIC but does not write it; choose one with "
            "--format " + kFormatNames);
  // The same request with a format set turns the failure into a job, b.heic to out\b.png.
  everything.format = OutputFormat::kPng;
  EXPECT_EQ(Jobs(MakePlan(everything, {Listing("b.heic", Kind::kFile)}, Answers())), "b.heic > out\\b.png png");
}

// A link that loops costs a warning and no more: the files found elsewhere in the tree are still
// planned.
TEST(Plan, WarnsOfEachLinkBackToAFolderAbove) {
  PlanRequest tree;
  tree.outDir = "out";
  tree.recursive = true;
  InputListing loops = Listing("loop2", Kind::kFolder, {"r.png", "a\\b\\q.png"});
  loops.loops = {"a\\b\\up", "self"};
  const Plan plan = MakePlan(tree, {loops}, Answers());
  EXPECT_EQ(Jobs(plan), "loop2\\r.png > out\\r.png png; loop2\\a\\b\\q.png > out\\a\\b\\q.png png");
  EXPECT_EQ(plan.warnings, (std::vector<std::string>{"loop2\\a\\b\\up leads back to a folder it lies in; not searched again",
                                                     "loop2\\self leads back to a folder it lies in; not searched again"}));
}

// Covers two things a plan carries besides its jobs: the warning about an output's name, and the
// list of folders that must exist before the jobs can write.
TEST(Plan, WarnsWhenTheNameAndTheFormatDifferAndListsTheFoldersToMake) {
  PlanRequest request;
  request.output = "x.jpg";
  request.format = OutputFormat::kPng;
  const std::vector<InputListing> input = {Listing("a.png", Kind::kFile)};
  Plan plan = MakePlan(request, input, Answers());
  ASSERT_EQ(plan.warnings.size(), 1u);
  EXPECT_NE(plan.warnings[0].find("x.jpg: the name's extension"), std::string::npos) << plan.warnings[0];
  // None of these may warn: the extension agrees, agrees in another case, or is absent and so
  // contradicts nothing.
  for (const char* output : {"x.png", "x.PNG", "noextension"}) {
    request.output = output;
    EXPECT_TRUE(MakePlan(request, input, Answers()).warnings.empty()) << output;
  }

  PlanRequest tree;
  // The slash at the end is kept as typed, and what is added after it uses backslashes, hence
  // "out/s\".
  tree.outDir = "out/";
  tree.recursive = true;
  plan = MakePlan(tree, {Listing("p", Kind::kFolder, {"a.png", "s\\b.png", "s\\c.png", "s\\t\\d.png"})}, Answers());
  // A parent comes before the folders in it, so they can be made in this order. s\b.png and
  // s\c.png share a folder, which is listed once.
  EXPECT_EQ(plan.folders, (std::vector<std::string>{"out/", "out/s\\", "out/s\\t\\"}));
}

// A second run with the same command never takes the first one's outputs
// as inputs: the output folder inside a folder INPUT is left out, --suffix
// outputs beside the files they were made from are left out and counted,
// and an output folder that is an input's own without --suffix is refused.
TEST(Plan, ARunAgainTakesNoOutputOfTheRunBeforeAsInput) {
  // Output and input folder are the same here, which is allowed because the suffix keeps in\a.png
  // and in\a-grid.png apart.
  PlanRequest inPlace;
  inPlace.outDir = "in";
  inPlace.suffix = "-grid";
  PlanRequest own = inPlace;
  // Without the suffix, the output of in\a.png would be in\a.png itself, so the command is
  // refused.
  own.suffix.clear();
  PlanRequest ownSlash = own;
  // Another case and a trailing slash must still be recognised as the folder `in`, while the
  // message repeats the spelling that was typed.
  ownSlash.outDir = "In/";
  PlanRequest inside;
  inside.outDir = "photos\\out";
  inside.recursive = true;
  PlanRequest insideSpelled = inside;
  // The files under photos\out must be left out although -d is spelled otherwise, and the jobs
  // keep that spelling: Photos/OUT/a.jpg.
  insideSpelled.outDir = "Photos/OUT/";
  PlanRequest elsewhere;
  // This run writes to another folder, so a file in `in` whose name ends in -grid is an input like
  // any other.
  elsewhere.outDir = "out";
  elsewhere.suffix = "-grid";

  const struct {
    const char* name;
    PlanRequest request;
    std::vector<InputListing> listings;
    // Lets a source be found that no listing holds: b-grid.png counts as an earlier output because
    // in\b.tif exists, while a-grid.png, with no source anywhere, is done.
    std::set<std::string> onDisk;  // files that exist besides those the listings hold
    std::string jobs;
    // The source is named by the output's stem plus the extension that matched, not as the listing
    // spells it: a-GRID.png is reported as made from in\a.jpeg although the file is A.JPEG.
    std::string earlier;  // "input < made from; ..."
    std::string usage;
  } cases[] = {
      {"in place: the earlier output is left out", inPlace,
       {Listing("in", Kind::kFolder, {"a.png", "a-grid.png", "b.jpg"})}, {},
       "in\\a.png > in\\a-grid.png png; in\\b.jpg > in\\b-grid.jpg jpeg", "in\\a-grid.png < in\\a.png", ""},
      {"... and the one a run before the rule wrote", inPlace,
       {Listing("in", Kind::kFolder, {"a.png", "a-grid.png", "a-grid-grid.png"})}, {},
       "in\\a.png > in\\a-grid.png png", "in\\a-grid.png < in\\a.png; in\\a-grid-grid.png < in\\a-grid.png", ""},
      {"its source under another image extension, in any case", inPlace,
       {Listing("in", Kind::kFolder, {"A.JPEG", "a-GRID.png"})}, {}, "in\\A.JPEG > in\\A-grid.JPEG jpeg",
       "in\\a-GRID.png < in\\a.jpeg", ""},
      {"a source that is no input is asked of the file system", inPlace,
       {Listing("in\\*-grid.png", Kind::kPattern, {"a-grid.png", "b-grid.png"})}, {"in\\b.tif"},
       "in\\a-grid.png > in\\a-grid-grid.png png", "in\\b-grid.png < in\\b.tif", ""},
      {"files named one by one are all done", inPlace,
       {Listing("in/a.png", Kind::kFile), Listing("in/a-grid.png", Kind::kFile)}, {},
       "in/a.png > in\\a-grid.png png; in/a-grid.png > in\\a-grid-grid.png png", "", ""},
      {"an earlier output is looked for only where this run writes", elsewhere,
       {Listing("in", Kind::kFolder, {"a.png", "a-grid.png"}), Listing("in/*.jpg", Kind::kPattern, {"b-grid.jpg"})},
       {"in\\b.jpg"},
       "in\\a.png > out\\a-grid.png png; in\\a-grid.png > out\\a-grid-grid.png png; in/b-grid.jpg > out\\b-grid-grid.jpg jpeg",
       "", ""},
      {"the suffix alone is no earlier output", inPlace, {Listing("in", Kind::kFolder, {"-grid.png"})}, {},
       "in\\-grid.png > in\\-grid-grid.png png", "", ""},
      {"-r: the output folder inside the input is left out", inside,
       {Listing("photos", Kind::kFolder, {"a.jpg", "out\\a.jpg", "out\\out\\a.jpg", "outside\\c.png", "sub\\b.jpg"})},
       {},
       "photos\\a.jpg > photos\\out\\a.jpg jpeg; photos\\outside\\c.png > photos\\out\\outside\\c.png png; "
       "photos\\sub\\b.jpg > photos\\out\\sub\\b.jpg jpeg",
       "", ""},
      {"... however -d spells it", insideSpelled,
       {Listing("photos", Kind::kFolder, {"a.jpg", "out\\a.jpg"})}, {}, "photos\\a.jpg > Photos/OUT/a.jpg jpeg", "", ""},
      {"the input's own folder without --suffix", own, {Listing("in", Kind::kFolder, {"a.png", "b.png"})}, {}, "", "",
       "-d in is the folder of the input in\\a.png, whose output there would replace it; give --suffix"},
      {"... through a pattern", own, {Listing("in\\*.png", Kind::kPattern, {"b.png"})}, {}, "", "",
       "the folder of the input in\\b.png"},
      {"... through a file, spelled otherwise", ownSlash,
       {Listing("c.png", Kind::kFile), Listing("in\\a.png", Kind::kFile)}, {}, "", "",
       "-d In/ is the folder of the input in\\a.png"},
  };
  for (const auto& c : cases) {
    const Plan plan = MakePlan(c.request, c.listings, Answers(c.onDisk));
    EXPECT_EQ(Jobs(plan), c.jobs) << c.name;
    std::string earlier;
    // Earlier outputs are written out in the plan's order, so a chain shows each link: a-grid.png
    // from a.png, then a-grid-grid.png from a-grid.png, though a-grid.png is itself left out.
    for (const EarlierOutput& e : plan.earlierOutputs) earlier += (earlier.empty() ? "" : "; ") + e.input + " < " + e.madeFrom;
    EXPECT_EQ(earlier, c.earlier) << c.name;
    // Leaving an earlier output out is no failure. The first failure is read only if there is one.
    EXPECT_TRUE(plan.failures.empty()) << c.name << ": " << plan.failures.front();
    if (c.usage.empty()) {
      EXPECT_EQ(plan.usageError, "") << c.name;
    } else {
      EXPECT_NE(plan.usageError.find(c.usage), std::string::npos) << c.name << ": " << plan.usageError;
    }
  }
}

}  // namespace

namespace {

// Names another system hands over that Windows cannot hold fail alone, and
// nothing is planned (no folder, no output) for them; names that differ
// only in case are two files where the folder says so, and their outputs
// collide; --keep-folders gives inputs of one name from two folders a way.
TEST(Plan, NamesWindowsCannotHoldFailAloneAndCollisionsSayTheWayThrough) {
  PlanRequest many;
  many.outDir = "out";
  PlanRequest tree = many;
  tree.recursive = true;
  PlanRequest suffixed = many;
  // The input au.png is a fine name, but with this suffix its output would be out\aux.png, a
  // device's name. The failure therefore speaks of writing, not of reading.
  suffixed.suffix = "x";
  PlanRequest kept = many;
  // Keeps the folders between the current folder and the input, so a/p.png and b/p.png no longer
  // meet at out\p.png. An input outside the current folder has no such path and fails alone.
  kept.keepFolders = true;
  PlanRequest keptTree = tree;
  // Both parts are kept: photos/2024 with x\b.jpg in it goes to out\photos\2024\x\b.jpg.
  keptTree.keepFolders = true;
  PlanRequest badDir = many;
  // Every output would lie under this folder, so it is a usage error and not one failure per
  // input.
  badDir.outDir = "out/aux";
  PlanRequest one;
  // The extension does not help: nul.png is still the device NUL.
  one.output = "nul.png";

  InputListing odd = Listing("dev", Kind::kFolder, {"ok.jpg"});
  // Each pair is a name below the input and the reason it was refused. The plan reports it under
  // the joined name, dev\aux.jpg.
  odd.refused = {{"aux.jpg", "AUX is the name of a device on Windows"}, {"shot-10:00:00.jpg", "holds ':'"}};
  InputListing oddPattern = Listing("dev/*.jpg", Kind::kPattern, {"ok.jpg"});
  // The refused names do not count toward the one file that -o takes, so ok.jpg is still written
  // to g.png.
  oddPattern.refused = odd.refused;
  PlanRequest onePng;
  onePng.output = "g.png";
  // Both names get the same key, as in sameFileTwice. With caseSensitive set they must survive as
  // two files and then collide on the output side, where Windows takes them as one name.
  InputListing twins = Listing("p", Kind::kFolder, {"IMG_1.JPG", "img_1.jpg"});

  const struct {
    const char* name;
    PlanRequest request;
    std::vector<InputListing> listings;
    bool caseSensitive;
    std::string jobs;
    std::vector<std::string> failures;
    std::string usage;
  } cases[] = {
      {"a folder's refused names fail alone", many, {odd}, false, "dev\\ok.jpg > out\\ok.jpg jpeg",
       {"cannot read dev\\aux.jpg: AUX is the name of a device", "cannot read dev\\shot-10:00:00.jpg: holds ':'"}, ""},
      {"a file named as a device", many, {Listing("nul.png", Kind::kFile), Listing("b.png", Kind::kFile)}, false,
       "b.png > out\\b.png png", {"cannot read nul.png: NUL is the name of a device"}, ""},
      {"a typed name that seems missing for its trailing dot", many, {Missing("a.png.")}, false, "",
       {"cannot read a.png.: the name ends in a dot"}, ""},
      {"a typed name with a colon past the drive", many, {Listing("shot-10:00:00.jpg", Kind::kFile)}, false, "",
       {"cannot read shot-10:00:00.jpg: the name holds ':'"}, ""},
      {"an output the suffix makes a device's", suffixed, {Listing("au.png", Kind::kFile)}, false, "",
       {"cannot write out\\aux.png for au.png: AUX is the name of a device"}, ""},
      {"-d naming a device", badDir, {Listing("a.png", Kind::kFile)}, false, "", {}, "-d out/aux cannot be made: AUX"},
      {"-o naming a device", one, {Listing("a.png", Kind::kFile)}, false, "", {}, "will not write nul.png: NUL"},
      {"-o: a pattern's refused names fail, its one file is done", onePng, {oddPattern}, false, "dev/ok.jpg > g.png png",
       {"cannot read dev/aux.jpg: AUX", "cannot read dev/shot-10:00:00.jpg"}, ""},
      {"twins in a case-sensitive folder are both read", many, {twins}, true, "", {},
       "p\\IMG_1.JPG and p\\img_1.jpg would both be written as out\\IMG_1.JPG; nothing was written (their names "
       "differ only in case, which a Windows folder takes as one name: rename one of them)"},
      {"... and through two inputs too", many,
       {Listing("p/IMG_1.JPG", Kind::kFile), Listing("p/img_1.jpg", Kind::kFile), Listing("p/IMG_1.JPG", Kind::kFile)},
       true, "", {}, "their names differ only in case"},
      {"one name from two folders", many, {Listing("a/p.png", Kind::kFile), Listing("b/p.png", Kind::kFile)}, false, "",
       {}, "(they lie in different folders: --keep-folders writes each under its own folder in out)"},
      {"--keep-folders: the folders from the current one", kept,
       {Listing("a/p.png", Kind::kFile), Listing("b/c/p.png", Kind::kFile), Listing("p.png", Kind::kFile),
        Listing("C:\\Here\\d\\p.png", Kind::kFile)},
       false,
       "a/p.png > out\\a\\p.png png; b/c/p.png > out\\b\\c\\p.png png; p.png > out\\p.png png; "
       "C:\\Here\\d\\p.png > out\\d\\p.png png",
       {}, ""},
      {"--keep-folders with -r: the input folder and its sub-folders", keptTree,
       {Listing("photos/2024", Kind::kFolder, {"a.jpg", "x\\b.jpg"})}, false,
       "photos/2024/a.jpg > out\\photos\\2024\\a.jpg jpeg; photos/2024/x\\b.jpg > out\\photos\\2024\\x\\b.jpg jpeg", {},
       ""},
      {"--keep-folders: an input outside the current folder", kept,
       {Listing("C:\\Elsewhere\\p.png", Kind::kFile), Listing("q.png", Kind::kFile)}, false, "q.png > out\\q.png png",
       {"cannot place C:\\Elsewhere\\p.png under out: --keep-folders keeps the folders from the current folder"}, ""},
  };
  for (const auto& c : cases) {
    const Plan plan = MakePlan(c.request, c.listings, Answers({}, c.caseSensitive));
    EXPECT_EQ(Jobs(plan), c.jobs) << c.name;
    ASSERT_EQ(plan.failures.size(), c.failures.size()) << c.name;
    for (size_t i = 0; i < c.failures.size(); ++i) {
      EXPECT_NE(plan.failures[i].find(c.failures[i]), std::string::npos) << c.name << ": " << plan.failures[i];
    }
    // With an empty expectation this search succeeds on any text, so the next line does the real
    // check for rows without a usage error.
    EXPECT_NE(plan.usageError.find(c.usage), std::string::npos) << c.name << ": " << plan.usageError;
    if (c.usage.empty()) EXPECT_EQ(plan.usageError, "") << c.name;
    for (const std::string& folder : plan.folders) {
      // The output folders in this table are relative, so a colon could come only from a refused
      // name or from a drive copied out of an input such as C:\Here\d\p.png.
      EXPECT_EQ(folder.find(':'), std::string::npos) << c.name << ": no folder is made for a refused name";
    }
  }
}

}  // namespace
