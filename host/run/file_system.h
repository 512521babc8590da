// What the run asks of the file system about an image's input and output.
// Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WriteOutcome { kWritten, kExists, kFailed };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The absolute form of `name`, or `name` itself when it has none.
  virtual std::string FullPath(const std::string& name) const = 0;
  // Whether something of that name exists.
  virtual bool Exists(const std::string& path) const = 0;
  // Whether two names reach the same file; false when either cannot be
  // opened.
  virtual bool SameFile(const std::string& a, const std::string& b) const = 0;

  // Puts `bytes` under `path`, whole or not at all: an existing file is
  // replaced only when `overwrite` is set (otherwise kExists), and a file
  // cut short is never left under the name. On failure *why says why.
  virtual WriteOutcome WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                                   std::string* why) = 0;

  // Makes `folder` with every missing level above it; false with why.
  virtual bool MakeFolderTree(const std::string& folder, std::string* why) = 0;
  // Whether a new file can be made in `folder`; false with why in words
  // (read-only, access denied, the disk full).
  virtual bool TakesNewFiles(const std::string& folder, std::string* why) = 0;

  // What runs stopped without a chance to clean up left behind: their
  // temporary files beside `outputs`, and their other leftovers. Called
  // before this run makes anything of its own.
  virtual void RemoveLeftovers(const std::vector<std::string>& outputs) = 0;

  // All of standard input, and `bytes` onto standard output, as binary;
  // false with why.
  virtual bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* why) = 0;
  virtual bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why) = 0;
};
