// The run's interfaces on Windows: the imaging component and the host's own
// readers and writers as the codec, the settings files and the loaded
// plug-in as the preparation and the filter, stderr as the console, and the
// output file's safe write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/run/apply.h"
#include "host/run/codec.h"
#include "host/run/console.h"
#include "host/run/file_system.h"
#include "host/run/filter.h"

// A codec per worker, each with its own imaging component (COM is started
// per thread).
class WindowsCodecs : public Codecs {
 public:
  std::unique_ptr<Codec> ForThisThread(std::string* why) override;
};

// The grid from the command's flags and settings files; the plug-in the
// command names, handed the grid through a private settings folder.
class WindowsPreparation : public Preparation {
 public:
  explicit WindowsPreparation(const Command& command) : command_(command) {}
  StepResult ChooseGrid(GridChoice* choice) override;
  std::unique_ptr<Filter> StartFilter(const FilterSettings& settings, std::string* message) override;

 private:
  const Command& command_;
};

// Standard error, through the host's printing calls.
class StderrConsole : public Console {
 public:
  void Line(const std::string& text) override;
  void ShowProgress(const std::string& text) override;
  void ClearProgress() override;
  bool IsTerminal() const override;
};

// Wide names for the system's calls; the output written by WriteOutputFile.
class WindowsFiles : public FileSystem {
 public:
  std::string FullPath(const std::string& name) const override;
  bool Exists(const std::string& path) const override;
  bool SameFile(const std::string& a, const std::string& b) const override;
  WriteOutcome WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                           std::string* why) override;
  bool MakeFolderTree(const std::string& folder, std::string* why) override;
  bool TakesNewFiles(const std::string& folder, std::string* why) override;
  void RemoveLeftovers(const std::vector<std::string>& outputs) override;
  bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* why) override;
  bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why) override;
};
