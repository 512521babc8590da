/*
 * Feeds argument lists to ParseCommandLine and checks the Command that comes back, so the names in
 * the lists need not exist on disk. The action is read first, because it tells which other fields
 * count: the verb, dll, dir and filter for kRun, the text for kPrint and kUsageError. The tests
 * share no state beyond the small Parse helper and can run in any order. Messages and help are
 * matched by fragments, so their wording may change around the quoted words but not in them. The
 * option listing is held more strictly, by whole lines, since ./run reads it.
 */
#include "host/cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Action = Command::Action;

// Lets a test write the arguments as a braced list. The list starts at the verb, with no program
// name before it, and an empty list stands for qrlhost typed alone.
Command Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments); }

TEST(CommandLine, SkipExistingInBothSpellings) {
  // The spelling is the last argument and the rest stays the same, so a failure can only come from
  // that spelling.
  for (const char* spelling : {"-n", "--skip-existing"}) {
    const Command c = Parse({"apply", "in", "-d", "out", spelling});
    // A refused command carries its message in text, so streaming it shows why the parse failed.
    // ASSERT leaves the test here, as the filter of a refused command says nothing useful.
    ASSERT_EQ(c.action, Action::kRun) << c.text;
    EXPECT_TRUE(c.filter.skipExisting) << spelling;
    // Skipping and overwriting are opposite answers to an existing output, so -n must leave
    // overwrite alone. Giving both -n and -y is a usage error.
    EXPECT_FALSE(c.filter.overwrite) << spelling;
  }
  EXPECT_FALSE(Parse({"apply", "in", "-d", "out"}).filter.skipExisting);
}

TEST(CommandLine, ReportAndShard) {
  // K counts from 1, so 3/8 is stored as index 3 of count 8, not as 2. A K above N, such as 4/3,
  // is refused.
  const Command c = Parse({"apply", "in", "-d", "out", "--report", "r.jsonl", "--shard=3/8"});
  ASSERT_EQ(c.action, Action::kRun) << c.text;
  EXPECT_EQ(c.filter.report, "r.jsonl");
  EXPECT_EQ(c.filter.shardIndex, 3u);
  EXPECT_EQ(c.filter.shardCount, 8u);
  const Command plain = Parse({"apply", "in", "-d", "out"});
  EXPECT_EQ(plain.filter.shardIndex, 1u) << "without --shard, the one share of one";
  EXPECT_EQ(plain.filter.shardCount, 1u);
  // The newline in the fragment pins the end of the line: --report has no further spelling after
  // it, and its kind is file.
  EXPECT_NE(Parse({"--option-kinds"}).text.find("file --report\n"), std::string::npos) << "./run converts its path";
}

TEST(CommandLine, ApplyReadsEveryOptionInBothSpellings) {
  // Mixes the two ways to attach a value, as the next word and after an equals sign, with flags
  // that take none. --color is the second spelling of --colour, and --dir=D is the settings
  // folder, which must land in Command::dir and not in filter.outDir.
  const Command c = Parse({"apply", "in.png", "--output=out.jpg", "-y", "--cell", "10x20", "--color=#FF8000",
                           "--dotted", "--settings", "s.dat", "--dir=D", "--dll", "p.dll", "--background", "white",
                           "--quality=80", "--subsampling", "420", "--progressive", "--strip", "--max-pixels", "1000", "-q", "--progress"});
  ASSERT_EQ(c.action, Action::kRun) << c.text;
  EXPECT_EQ(c.verb, Verb::kApply);
  EXPECT_EQ(c.filter.inputs, std::vector<std::string>{"in.png"});
  EXPECT_EQ(c.filter.output, "out.jpg");
  // No --format is given here, so the format is taken from the .jpg of the output.
  EXPECT_EQ(c.filter.format, OutputFormat::kJpeg);
  EXPECT_TRUE(c.filter.overwrite);
  // The optional must hold a value before the next lines reach through it, since using an empty
  // one is undefined. The same guard stands before colour and background below.
  ASSERT_TRUE(c.filter.grid.cell.has_value());
  // In 10x20 the first number is the width and the second the height; two different numbers would
  // show a swap.
  EXPECT_EQ(c.filter.grid.cell->width, 10);
  EXPECT_EQ(c.filter.grid.cell->height, 20);
  ASSERT_TRUE(c.filter.grid.colour.has_value());
  // #FF8000 splits into FF, 80 and 00, which is 255, 128 and 0. The parentheses around the Rgb are
  // needed because the preprocessor would otherwise take the commas inside the braces as
  // separators of macro arguments.
  EXPECT_TRUE(*c.filter.grid.colour == (Rgb{255, 128, 0}));
  EXPECT_EQ(c.filter.grid.dotted, std::optional<bool>(true));
  EXPECT_EQ(c.filter.settingsFile, "s.dat");
  EXPECT_EQ(c.dir, "D");
  EXPECT_EQ(c.dll, "p.dll");
  ASSERT_TRUE(c.filter.background.has_value());
  EXPECT_TRUE(*c.filter.background == (Rgb{255, 255, 255}));
  EXPECT_EQ(c.filter.encode.jpegQuality, 80);
  // The number alone cannot tell a quality that was asked for from the default one, so the flag is
  // kept beside it.
  EXPECT_TRUE(c.filter.encode.qualityGiven) << "a WebP is then lossy";
  EXPECT_EQ(c.filter.encode.jpegSubsampling, ChromaSubsampling::k420);
  EXPECT_TRUE(c.filter.encode.jpegProgressive);
  EXPECT_TRUE(c.filter.strip);
  EXPECT_EQ(c.filter.maxPixels, 1000u);
  EXPECT_TRUE(c.filter.quiet);
  EXPECT_TRUE(c.filter.progress);
}

TEST(CommandLine, ApplyDefaultsLeaveTheGridToTheSettingsFiles) {
  // The options stand before the input here and the extension is in capitals; neither may change
  // the result.
  const Command c = Parse({"apply", "-o", "out.PNG", "in.gif"});
  ASSERT_EQ(c.action, Action::kRun) << c.text;
  // An optional counts as false when it is empty, so this checks that nothing was given, not that
  // a given value is zero. A default filled in here would hide what the settings files say.
  EXPECT_FALSE(c.filter.grid.cell || c.filter.grid.colour || c.filter.grid.dotted);
  EXPECT_EQ(c.filter.format, OutputFormat::kPng);
  EXPECT_FALSE(c.filter.overwrite);
  EXPECT_EQ(c.filter.encode.jpegQuality, kDefaultJpegQuality);
  EXPECT_FALSE(c.filter.encode.qualityGiven) << "a WebP is then lossless";
  EXPECT_EQ(c.filter.encode.jpegSubsampling, ChromaSubsampling::k444);
  EXPECT_FALSE(c.filter.encode.jpegProgressive);
  // 422 needs a parse of its own: 420 is covered with the full set of options, and 444 is the
  // default checked above.
  EXPECT_EQ(Parse({"apply", "a.png", "-o", "b.jpg", "--subsampling=422"}).filter.encode.jpegSubsampling,
            ChromaSubsampling::k422);
  EXPECT_EQ(c.filter.maxPixels, kDefaultMaxPixels);
  EXPECT_TRUE(c.dir.empty());
  EXPECT_FALSE(c.filter.keepOrientation) << "turned upright unless asked";
  EXPECT_TRUE(Parse({"apply", "-o", "o.png", "in.jpg", "--keep-orientation"}).filter.keepOrientation);
}

TEST(CommandLine, ABatchTakesManyInputsAnOutputFolderAndWorkers) {
  // The doubled backslash is one character in the argument, so the parser sees photos\*.jpg. The
  // pattern must come back as typed, because expanding it would mean looking at the disk.
  const Command c = Parse({"apply", "photos\\*.jpg", "b.png", "-d", "gridded", "-j", "4", "--cell", "8"});
  ASSERT_EQ(c.action, Action::kRun) << c.text;
  EXPECT_EQ(c.filter.inputs, (std::vector<std::string>{"photos\\*.jpg", "b.png"}));
  EXPECT_EQ(c.filter.outDir, "gridded");
  // output and outDir are two ways to say where results go, and a command with both is refused, so
  // a batch leaves this one empty.
  EXPECT_TRUE(c.filter.output.empty());
  EXPECT_EQ(c.filter.jobs, 4);
  EXPECT_FALSE(c.filter.formatGiven) << "each input keeps its own format";
  // The same request in the long spellings, with the folder before the input and a format for the
  // whole batch.
  const Command formatted = Parse({"apply", "--out-dir=out", "a.jpg", "--jobs=2", "--format", "png"});
  ASSERT_EQ(formatted.action, Action::kRun) << formatted.text;
  EXPECT_EQ(formatted.filter.outDir, "out");
  EXPECT_EQ(formatted.filter.jobs, 2);
  // kPng is also the default of format, so the value alone would not show that --format was read;
  // this flag does.
  EXPECT_TRUE(formatted.filter.formatGiven);
  EXPECT_EQ(formatted.filter.format, OutputFormat::kPng);
  // A 0 can only mean that -j was left out, since a typed 0 is outside 1 to 256 and is refused.
  EXPECT_EQ(Parse({"apply", "a.png", "-d", "out"}).filter.jobs, 0) << "0: as many as there are processors";
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  // Without the double dash, -y would be the overwrite flag and the command would have no INPUT.
  // After it, the same word is a file name.
  const Command c = Parse({"apply", "-o", "out.png", "--", "-y"});
  ASSERT_EQ(c.action, Action::kRun) << c.text;
  EXPECT_EQ(c.filter.inputs, std::vector<std::string>{"-y"});
  EXPECT_FALSE(c.filter.overwrite);
}

TEST(CommandLine, FormatComesFromTheFlagOrTheExtension) {
  // The extension is matched without regard to case, and jpg with jpeg and tif with tiff name one
  // format each. Where both are given --format wins: a.webp with --format png is a PNG. The value
  // of --format may be in capitals too, and demo follows the extension of its only argument.
  const struct {
    std::vector<std::string> arguments;
    OutputFormat format;
  } cases[] = {
      {{"apply", "i", "-o", "a.jpeg"}, OutputFormat::kJpeg}, {{"apply", "i", "-o", "a.JPG"}, OutputFormat::kJpeg},
      {{"apply", "i", "-o", "a.tif"}, OutputFormat::kTiff},  {{"apply", "i", "-o", "a.tiff"}, OutputFormat::kTiff},
      {{"apply", "i", "-o", "a.bmp"}, OutputFormat::kBmp},   {{"apply", "i", "-o", "a.Gif"}, OutputFormat::kGif},
      {{"apply", "i", "-o", "a.webp", "--format", "png"}, OutputFormat::kPng},
      {{"apply", "i", "-o", "a.WebP"}, OutputFormat::kWebp},
      {{"apply", "i", "-o", "a.png", "--format", "webp"}, OutputFormat::kWebp},
      {{"apply", "i", "-o", "a.AVIF"}, OutputFormat::kAvif},
      {{"apply", "i", "-o", "a.png", "--format=TIFF"}, OutputFormat::kTiff},
      {{"demo", "d.bmp"}, OutputFormat::kBmp},
  };
  for (const auto& c : cases) {
    const Command command = Parse(c.arguments);
    ASSERT_EQ(command.action, Action::kRun) << c.arguments[3] << ": " << command.text;
    // The output is streamed because it is what tells the rows with an extension apart.
    EXPECT_EQ(command.filter.format, c.format) << command.filter.output;
  }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongAndWhereHelpIs) {
  // Each row is one mistake with the words that must name it. Several rows use the same arguments
  // twice, once for the option's name and once for the full sentence, so that a change of wording
  // and a lost check fail separately.
  const struct {
    // The numbers sit at the edges on purpose. 4294967297 is 2 to the 32nd plus 1, which would
    // become an acceptable 1 if it were cut to 32 bits before the range check.
    // 99999999999999999999 does not fit in 64 bits and must still be reported as out of range with
    // its digits intact. A hexadecimal form, a leading space and a minus sign are not whole
    // numbers at all, which is a different message.
    std::vector<std::string> arguments;
    const char* says;
    // Names the help of the verb that was typed, or the general help when no known verb was
    // reached.
    const char* help;
  } cases[] = {
      {{"apply", "photo.png"}, "-o OUTPUT", "see 'qrlhost help apply'"},
      {{"apply", "-o", "out.png"}, "no INPUT", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "b.png", "-o", "out.png"}, "one INPUT", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--format", "heic"}, "png|jpeg|bmp|tiff|gif|webp|avif", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--cell", "300"}, "2 to 256", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--colour", "reddish"}, "#RRGGBB", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--background", "1,2"}, "--background", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--dotted", "--solid"}, "exclude", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--quality", "0"}, "--quality", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--png-level", "10"}, "--png-level", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.webp", "--near-lossless", "101"}, "--near-lossless", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.webp", "--near-lossless", "60", "--quality", "80"}, "exclude", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.jpg", "--subsampling", "411"}, "--subsampling: '411' is not one of 444|422|420", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--max-pixels", "0"}, "--max-pixels", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--bogus"}, "--bogus", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o"}, "--output", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "-d", "dir"}, "-o and -d", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "b.png", "c.png", "-o", "out.png"}, "for 3 inputs give the output folder with -d DIR",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "b.png"}, "-d DIR", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "-j", "0"}, "--jobs", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "-j", "many"}, "--jobs", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d"}, "--out-dir", "see 'qrlhost help apply'"},
      {{"demo"}, "OUTPUT", "see 'qrlhost help demo'"},
      {{"title", "--dir", "x"}, "--dir", "see 'qrlhost help title'"},
      {{"paint"}, "unknown verb 'paint'", "see 'qrlhost help'"},
      {{}, "no verb", "see 'qrlhost help'"},
      {{"help", "paint"}, "paint", "see 'qrlhost help'"},
      // In qrlhost's words, not the parser's.
      {{"apply", "a.png", "-d", "out", "-j", "0"}, "--jobs: 0 is outside 1 to 256", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "-j", "4294967297"}, "--jobs: 4294967297 is outside 1 to 256",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "--jobs=many"}, "--jobs: 'many' is not a whole number from 1 to 256",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "-j", "0x10"}, "'0x10' is not a whole number", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "-j", " 4"}, "' 4' is not a whole number", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.jpg", "--quality", "101"}, "--quality: 101 is outside 1 to 100",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--max-pixels", "-1"}, "--max-pixels: '-1' is not a whole number",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--max-pixels", "99999999999999999999"},
       "--max-pixels: 99999999999999999999 is outside 1 to 18446744073709551615", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o"}, "--output needs a value (OUTPUT)", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--bogus"}, "'--bogus' is not an option of apply",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--solid", "--dotted"}, "--dotted and --solid exclude each other",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "out.png", "--dotted=abc"}, "--dotted: 'abc' is not a value it takes",
       "see 'qrlhost help apply'"},
      {{"title", "x"}, "title takes no argument 'x'", "see 'qrlhost help title'"},
      {{"--bogus"}, "'--bogus' is not an option of qrlhost", "see 'qrlhost help'"},
      {{"apply", "a.png", "-o", "b.png", "-q", "-v"}, "-q and -v exclude each other", "see 'qrlhost help apply'"},
      {{"demo", "d.png", "--verbose", "--quiet"}, "-q and -v exclude each other", "see 'qrlhost help demo'"},
      {{"apply", "a.png", "-d", "out", "-n", "-y"}, "-y and -n exclude each other", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "--shard", "4/3"}, "--shard: K in 4/3 is outside 1 to 3",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "b.png", "--shard", "1/2"}, "--shard goes with -d DIR", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "-", "--format", "png", "--report", "-"},
       "--report - and -o - both write to standard output", "see 'qrlhost help apply'"},
      // Standard input and output.
      {{"apply", "a.png", "-o", "-"}, "-o - writes to standard output, where no extension tells the format: give --format",
       "see 'qrlhost help apply'"},
      {{"demo", "-"}, "give --format png|jpeg|bmp|tiff|gif", "see 'qrlhost help demo'"},
      {{"apply", "-", "-", "-d", "out"}, "- (standard input) is given 2 times", "see 'qrlhost help apply'"},
      {{"apply", "-", "--files-from", "-", "-d", "out"}, "- and --files-from - both read standard input",
       "see 'qrlhost help apply'"},
      // A near option is named.
      {{"apply", "a.png", "-o", "b.png", "--colur", "red"}, "'--colur' is not an option of apply; did you mean --colour?",
       "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "b.png", "--colur=red"}, "did you mean --colour?", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "b.png", "--quailty", "9"}, "did you mean --quality?", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-o", "b.png", "-cell", "8"}, "did you mean --cell?", "see 'qrlhost help apply'"},
      {{"apply", "a.png", "-d", "out", "--recurse"}, "did you mean --recursive?", "see 'qrlhost help apply'"},
      // Five characters two edits away: the longest word that still takes two.
      {{"apply", "a.png", "-o", "b.png", "--dotet"}, "did you mean --dotted?", "see 'qrlhost help apply'"},
      {{"demo", "d.png", "--strip"}, "'--strip' is not an option of demo", "see 'qrlhost help demo'"},
      {{"--verison"}, "did you mean --version?", "see 'qrlhost help'"},
      {{"aply", "a.png"}, "unknown verb 'aply'; did you mean apply?", "see 'qrlhost help'"},
  };
  for (const auto& c : cases) {
    const Command command = Parse(c.arguments);
    // One row has no arguments, and back() on an empty vector is undefined, so that row gets a
    // label instead.
    const std::string shown = c.arguments.empty() ? "(nothing)" : c.arguments.back();
    EXPECT_EQ(command.action, Action::kUsageError) << shown;
    // ExitStatusOf gives 2 for whatever is not kPrint, a kRun included, so it is the check of the
    // action above that tells a refusal from an accepted command.
    EXPECT_EQ(ExitStatusOf(command), 2) << shown;
    EXPECT_NE(command.text.find(c.says), std::string::npos) << shown << ": " << command.text;
    // The newlines on both sides require the pointer to help to be a whole line of its own after
    // the message, not a part of it.
    EXPECT_NE(command.text.find(std::string("\n") + c.help + "\n"), std::string::npos) << shown << ": " << command.text;
  }
}

TEST(CommandLine, HelpAndVersionArePrintedWithExitZero) {
  // Help is asked for by flag, by the help verb and after a verb. The rows for apply and demo lack
  // an INPUT or an output, which would be a usage error otherwise: a request for help has to be
  // honoured before missing arguments are complained of.
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"--help"}, "apply"},           {{"-h"}, "demo"},
      {{"help"}, "qrlhost VERB [OPTIONS]"},           {{"help", "apply"}, "--max-pixels"},
      {{"apply", "--help"}, "--max-pixels"}, {{"apply", "-h"}, "--background"},
      {{"apply", "in.png", "-h"}, "--strip"}, {{"demo", "--help"}, "qrlhost demo demo.png"},
      {{"help", "options"}, "--dir"},  {{"title", "-h"}, "--dll"},
      {{"--version"}, kHostVersion},
  };
  for (const auto& c : cases) {
    const Command command = Parse(c.arguments);
    EXPECT_EQ(command.action, Action::kPrint) << c.arguments.back() << ": " << command.text;
    EXPECT_EQ(ExitStatusOf(command), 0);
    EXPECT_NE(command.text.find(c.says), std::string::npos) << c.arguments.back() << ": " << command.text;
  }
  // Both commands are kPrint, so version is the only field that tells the caller which text it
  // holds.
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_FALSE(Parse({"--help"}).version);
  EXPECT_EQ(Parse({"apply", "-h"}).text.find("--bogus"), std::string::npos);
  // Two routes lead to the same help, and comparing the whole text keeps them from drifting apart.
  EXPECT_EQ(Parse({"help", "apply"}).text, Parse({"apply", "--help"}).text);
  EXPECT_EQ(Parse({"help"}).text, Parse({"--help"}).text);
}

// The help of every verb shows each option with the kind of its value and a
// description in words, nothing of the parser's own vocabulary.
TEST(CommandLine, HelpShowsNoParserDecorations) {
  for (const char* verb : {"apply", "demo", "options", "title"}) {
    const std::string help = Parse({"help", verb}).text;
    // The search minds case, so TEXT catches a placeholder in capitals while the word text in a
    // description is allowed.
    for (const char* noise : {"Excludes", "Needs:", "REQUIRED", "TEXT", "Print this help", "[Option Group"}) {
      EXPECT_EQ(help.find(noise), std::string::npos) << verb << " shows '" << noise << "':\n" << help;
    }
  }
  const std::string apply = Parse({"help", "apply"}).text;
  EXPECT_NE(apply.find("--dotted"), std::string::npos);
  EXPECT_NE(apply.find("not with it"), std::string::npos) << "--solid says it excludes --dotted";
  for (const char* option : {"--colour,--color COLOUR", "--background COLOUR"}) {
    // The position where the option begins, not a line number. Both spellings and the kind of
    // value are in the searched string, so their order in the help is fixed as well.
    const size_t line = apply.find(option);
    ASSERT_NE(line, std::string::npos) << option;
    // Cuts from the option to the end of its line, so that the check below cannot be met by the
    // description of another option. On a last line without a newline the count is far too large,
    // and substr stops at the end of the text.
    const std::string text = apply.substr(line, apply.find('\n', line) - line);
    // A colour option either spells out the accepted forms or points to --colour, which does.
    EXPECT_TRUE(text.find("#RGB") != std::string::npos || text.find("as for --colour") != std::string::npos) << text;
  }
  EXPECT_NE(apply.find("CSS colour name"), std::string::npos);
}

// The listing that ./run reads to know which values are files: every option
// that takes a value, of every verb, with a kind that is known.
TEST(CommandLine, OptionKindsNameTheOptionsWhoseValuesAreFiles) {
  const Command listing = Parse({"--option-kinds"});
  ASSERT_EQ(listing.action, Action::kPrint) << listing.text;
  std::vector<std::string> lines;
  // Splits the listing into lines without their newlines. It relies on the text ending in a
  // newline: the last find then succeeds, start lands on size() and the loop ends.
  for (size_t start = 0; start < listing.text.size();) {
    const size_t end = listing.text.find('\n', start);
    lines.push_back(listing.text.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : lines) {
    // rfind with position 0 can only match at the start, which makes it a test for a prefix. The
    // space in each prefix keeps a longer word that begins with file or value from passing.
    EXPECT_TRUE(line.rfind("file ", 0) == 0 || line.rfind("folder ", 0) == 0 || line.rfind("value ", 0) == 0)
        << "'" << line << "': give the option a kind of value listed in command_line.cpp";
  }
  // Compares whole lines, so a listed option must have exactly these spellings in this order. A
  // new alias for one of them has to be added here too.
  const auto listed = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // -d and --dir are both folders but different options: the first receives a batch's outputs, the
  // second is the settings folder.
  for (const char* file : {"file -o --output", "folder -d --out-dir", "file --settings", "folder --dir", "file --dll",
                           "file --files-from"}) {
    EXPECT_TRUE(listed(file)) << file << "\n" << listing.text;
  }
  for (const char* value : {"value --cell", "value -j --jobs", "value --colour --color", "value --max-pixels"}) {
    EXPECT_TRUE(listed(value)) << value << "\n" << listing.text;
  }
  // The flag is looked for under each of the three kinds, since any of them would make the reader
  // of the listing take the word after -y for its value.
  EXPECT_FALSE(listed("value -y --overwrite") || listed("file -y --overwrite") || listed("folder -y --overwrite"))
      << "flags take no value";
  EXPECT_EQ(Parse({"--help"}).text.find("option-kinds"), std::string::npos) << "not in the help";
}

TEST(CommandLine, OtherVerbsTakeTheirPlugInOptions) {
  // options takes both --dir and --dll. title is narrower: it refuses --dir, as the table of usage
  // errors shows.
  const Command options = Parse({"options", "--dir", "C:\\Editor", "--dll=x.dll"});
  ASSERT_EQ(options.action, Action::kRun) << options.text;
  EXPECT_EQ(options.verb, Verb::kOptions);
  EXPECT_EQ(options.dir, "C:\\Editor");
  EXPECT_EQ(options.dll, "x.dll");
  const Command title = Parse({"title"});
  ASSERT_EQ(title.action, Action::kRun) << title.text;
  EXPECT_EQ(title.verb, Verb::kTitle);
  // The one positional argument of demo is where it writes, so it ends up in filter.output and not
  // among the inputs.
  const Command demo = Parse({"demo", "d.png", "--cell", "8", "-y"});
  ASSERT_EQ(demo.action, Action::kRun) << demo.text;
  EXPECT_EQ(demo.verb, Verb::kDemo);
  EXPECT_EQ(demo.filter.output, "d.png");
  EXPECT_TRUE(demo.filter.overwrite);
}

TEST(CommandLine, TreesSuffixesVerboseAndTheVersionAfterAVerb) {
  // The value of --suffix begins with a dash and must still be taken as its value, not read as a
  // string of short options.
  const Command c = Parse({"apply", "photos", "-d", "out", "-r", "--suffix", "-grid", "-v"});
  ASSERT_EQ(c.action, Action::kRun) << c.text;
  EXPECT_TRUE(c.filter.recursive);
  EXPECT_EQ(c.filter.suffix, "-grid");
  EXPECT_TRUE(c.filter.verbose);
  EXPECT_TRUE(Parse({"demo", "d.png", "--verbose"}).filter.verbose);
  // A leading slash marks an option in many Windows programs. Here it has to stay part of the
  // path, for the input and for the output.
  const Command rooted = Parse({"apply", "/photos/a.png", "-o", "/out/b.png"});
  ASSERT_EQ(rooted.action, Action::kRun) << "a path from the drive's root is no option: " << rooted.text;
  EXPECT_EQ(rooted.filter.inputs, std::vector<std::string>{"/photos/a.png"});
  EXPECT_EQ(rooted.filter.output, "/out/b.png");
  // --version is answered after a verb even when that verb's own arguments are missing, as they
  // are for apply and demo here.
  for (const char* verb : {"apply", "demo", "options", "title"}) {
    const Command version = Parse({verb, "--version"});
    EXPECT_EQ(version.action, Action::kPrint) << verb;
    EXPECT_TRUE(version.version) << verb;
    // A result of 0 means the text starts with the program's name; found anywhere else it would
    // fail.
    EXPECT_EQ(version.text.rfind("qrlhost ", 0), 0u) << verb << ": " << version.text;
  }
  // Three of the rows are options that only make sense for a batch and are refused with -o. The
  // last is a batch whose suffix holds a slash, which would turn part of the file name into a
  // folder.
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } refused[] = {
      {{"apply", "a.png", "-o", "b.png", "--suffix", "-x"}, "--suffix goes with -d DIR"},
      {{"apply", "a", "-o", "b.png", "-r"}, "-r goes with -d DIR"},
      {{"apply", "a.png", "-o", "b.png", "--keep-folders"}, "--keep-folders goes with -d DIR"},
      {{"apply", "a", "-d", "out", "--suffix", "x/y"}, "a character a file name cannot"},
  };
  for (const auto& c : refused) {
    const Command command = Parse(c.arguments);
    EXPECT_EQ(command.action, Action::kUsageError) << c.arguments.back();
    EXPECT_NE(command.text.find(c.says), std::string::npos) << command.text;
    EXPECT_NE(command.text.find("see 'qrlhost help apply'"), std::string::npos) << command.text;
  }
  // An -o that names a folder is the plan's to refuse (host/run/plan.h).
  for (const char* folder : {"gridded/", "gridded\\"}) {
    // Both separators at the end are let through, so the parser must not turn them into a usage
    // error itself.
    EXPECT_EQ(Parse({"apply", "a.png", "-o", folder}).action, Action::kRun) << folder;
  }
}

// A suggestion only where one option is near: none for a word far from
// every option, none for a prefix that two options begin.
TEST(CommandLine, SuggestsAnOptionOnlyWhenOneIsNear) {
  // --prog begins both --progress and --progressive, and --c begins --cell and --colour among
  // others, so neither picks out one option. --zebra and -x are close to nothing.
  for (const char* typed : {"--zebra", "--prog", "-x", "--c"}) {
    const Command command = Parse({"apply", "a.png", "-o", "b.png", typed});
    EXPECT_EQ(command.action, Action::kUsageError) << typed;
    EXPECT_EQ(command.text.find("did you mean"), std::string::npos) << typed << ": " << command.text;
  }
  EXPECT_EQ(Parse({"paint"}).text.find("did you mean"), std::string::npos);
  // --progres also begins both options, yet it is one letter short of --progress and four short of
  // --progressive. The nearer one is named, so closeness has to be weighed before shared prefixes.
  EXPECT_NE(Parse({"apply", "a.png", "-o", "b.png", "--progres"}).text.find("did you mean --progress?"), std::string::npos);
}

TEST(CommandLine, StandardStreamsAndAListOfInputs) {
  // The dash is kept as typed in the inputs; the parser does not replace it by a name or a flag.
  const Command in = Parse({"apply", "-", "-o", "out.png"});
  ASSERT_EQ(in.action, Action::kRun) << in.text;
  EXPECT_EQ(in.filter.inputs, std::vector<std::string>{"-"});
  // --format is needed here because a dash has no extension. Without it the same command is
  // refused.
  const Command out = Parse({"apply", "in.jpg", "-o", "-", "--format", "png"});
  ASSERT_EQ(out.action, Action::kRun) << out.text;
  EXPECT_EQ(out.filter.output, "-");
  EXPECT_EQ(out.filter.format, OutputFormat::kPng);
  const Command demo = Parse({"demo", "-", "--format=bmp"});
  ASSERT_EQ(demo.action, Action::kRun) << demo.text;
  EXPECT_EQ(demo.filter.output, "-");
  // Only a bare dash means a stream. With a folder in front it is an ordinary file name, and the
  // path is kept as it was typed.
  const Command named = Parse({"apply", ".\\-", "-o", "./-.png"});
  ASSERT_EQ(named.action, Action::kRun) << named.text;
  EXPECT_EQ(named.filter.inputs, std::vector<std::string>{".\\-"});

  const Command listed = Parse({"apply", "--files-from", "list.txt", "-d", "out"});
  ASSERT_EQ(listed.action, Action::kRun) << "the list stands for the INPUTs: " << listed.text;
  EXPECT_EQ(listed.filter.filesFrom, "list.txt");
  // The list is not read while parsing, so no inputs are known yet and their absence must not
  // count as a missing INPUT.
  EXPECT_TRUE(listed.filter.inputs.empty());
  // A list from standard input goes together with named files. It clashes only with an input of a
  // dash, as both would read the same stream.
  const Command both = Parse({"apply", "a.png", "--files-from=-", "-d", "out"});
  ASSERT_EQ(both.action, Action::kRun) << both.text;
  EXPECT_EQ(both.filter.filesFrom, "-");
  // The output's format, when its name does not tell it, is for the plan
  // to judge: the name may be that of a folder.
  const Command folder = Parse({"apply", "a.png", "-o", "gridded"});
  EXPECT_EQ(folder.action, Action::kRun) << folder.text;
  // Tells whoever uses the request that no format was chosen, so the value in format must not be
  // taken for the user's wish.
  EXPECT_FALSE(folder.filter.formatGiven);
}

}  // namespace
