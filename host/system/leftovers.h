// The names of what a run leaves on disk while it works, and only for that
// long: the private settings folder in the temporary folder
// ("qrlhost-5f3a9c01d2e4b6a7-2") and the hidden temporary file beside each
// output (".photo.png.qrlhost-5f3a9c01d2e4b6a7-3.tmp"). Each carries the
// run's token, 16 random hexadecimal digits drawn when the run starts, and a
// count within the run: no two runs on any machine share a name, whatever
// their process ids. While a run lives it holds a lease on each such file (a
// byte-range lock, which file servers keep for the client that took it);
// a later run removes a leftover only when it can take that lease itself,
// that is when the run that made it is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct LeftoverTag {
  uint64_t run = 0;  // the run's token
  uint32_t n = 0;    // the count within the run
  bool operator==(const LeftoverTag& other) const { return run == other.run && n == other.n; }
};

// "qrlhost-<run, 16 digits>-<n>", in lower-case hexadecimal.
std::string PrivateFolderName(uint64_t run, uint32_t n);
// "." + the output's name + ".qrlhost-<run, 16 digits>-<n>.tmp".
std::string TemporaryOutputName(const std::string& outputName, uint64_t run, uint32_t n);

// The tag of a name exactly as the two above make it (the case included);
// for a temporary output, only when the output's name has the extension of
// a format qrlhost writes. Nothing for any other name: a user's own
// ".notes.txt.qrlhost-1-2.tmp" is no leftover of a run.
std::optional<LeftoverTag> PrivateFolderTag(const std::string& name);
// `written` tells an output's name by its extension (the format table's
// IsOutputFileName), handed in so that these names know no formats.
using WrittenNameTest = bool (*)(const std::string& fileName);
std::optional<LeftoverTag> TemporaryOutputTag(const std::string& name, WrittenNameTest written);

// What trying to take a leftover's lease found.
enum class LeaseProbe {
  kTaken,    // taken: no live run holds it
  kHeld,     // a live run holds it
  kRefused,  // the file could not be opened or locked (access denied, shared, any other error)
};

// What the sweep found about one entry of a name above.
struct LeftoverFacts {
  bool plainFile = false;   // a file, not a folder, a link or any other reparse point
  bool ownPath = false;     // opened, its handle's final path is the folder and the name
  LeaseProbe lease = LeaseProbe::kRefused;
};

// Whether the entry is a dead run's and may be removed: only what is
// proven so; anything the sweep could not look at stays.
bool MayRemoveLeftover(const LeftoverFacts& facts);
