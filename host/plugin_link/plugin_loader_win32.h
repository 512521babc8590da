// WZ_QRL.dll as the editor uses it: loaded by path, its entries found by
// ordinal, and called one at a time.
#pragma once

#include <functional>
#include <string>

#include "host/images/image.h"
#include "plugin/host_contract.h"

class Plugin {
 public:
  Plugin() = default;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  ~Plugin();
  // Loads the DLL and finds the three entries; false with the reason.
  bool Load(const std::wstring& path, std::string* why);

  // The 7 title bytes (code page 932, with their zero).
  std::string Title() const;
  // Shows the settings dialog owned by `parent`; the plug-in saves into
  // `folder` on OK.
  void ShowOptions(HWND parent, const std::string& folder) const;

  // Called by FilterImage after each row the plug-in hands back, with the
  // number of rows done.
  using RowsDone = std::function<void(int32_t rows)>;

  // Runs FilterProc over `image` with the settings in `folder`. Its row
  // callbacks carry no context, so the image they reach is a process-wide
  // pointer, set only while this call runs; calls from several threads
  // take turns. False when the plug-in found no memory for its row.
  bool FilterImage(Image* image, const std::string& folder, const RowsDone& rowsDone) const;

 private:
  HMODULE module_ = nullptr;
  FilterGetTitleEntry getTitle_ = nullptr;
  FilterProcEntry proc_ = nullptr;
  FilterOptionEntry option_ = nullptr;
};
