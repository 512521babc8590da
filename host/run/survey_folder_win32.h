// A folder as the survey walks it: listed from its open handle, and its
// sub-folders opened from that handle by their names, so that each step
// costs the same however deep the folder lies (a path from the top would be
// resolved, part by part, again at every level).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A folder's identity, which every name and link of it shares: its
// volume's serial number and its index there.
struct FolderIdentity {
  DWORD volume = 0;
  uint64_t index = 0;
  bool operator==(const FolderIdentity& other) const { return volume == other.volume && index == other.index; }
};

// A sub-folder as its folder's listing gives it: its name and its index on
// its volume (as the listing tells it, with no call of its own).
struct FolderEntry {
  std::wstring name;
  uint64_t index = 0;
};

class WalkedFolder {
 public:
  WalkedFolder() = default;
  WalkedFolder(const WalkedFolder&) = delete;
  WalkedFolder& operator=(const WalkedFolder&) = delete;
  ~WalkedFolder();

  // False with the system error when the folder cannot be opened.
  bool Open(const std::string& path, DWORD* error);
  bool OpenInside(const WalkedFolder& parent, const std::wstring& name, DWORD* error);

  // The entries, sub-folders and files, without hidden ones, each sorted
  // by name in any case (two names that differ only in case in a fixed
  // order). False with the system error when it cannot be listed.
  bool List(std::vector<std::wstring>* files, std::vector<FolderEntry>* folders, DWORD* error) const;

  // The folder's identity. It costs more than a listing under Wine, which
  // finds the volume by walking up the folder's whole path.
  bool Identity(FolderIdentity* identity) const;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Names in capitals, as the file system compares them.
std::wstring Folded(std::wstring text);
