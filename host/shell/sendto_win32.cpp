/*
 * Adds and removes the Send To shortcut through the shell's COM objects. Both verbs start COM,
 * work out the shortcut's one possible path, and look at what is already there before they change
 * anything. A shortcut's target is read back and compared, by name for install and by identity for
 * uninstall, to decide whether the file may be replaced or deleted. Helpers hand back a reason in
 * words, which the verbs print with exit status 1.
 */
#include "host/shell/sendto_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "host/shell/launch.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

int Fail(const std::string& message) {
  PrintErr("qrlhost: " + message + "\n");
  return 1;
}

// COM for the life of one verb.
class ComScope {
 public:
  // S_FALSE (COM already started on this thread) counts as success too, and needs its own
  // CoUninitialize; a failed start must not get one.
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ok_;
};

// Releases a COM interface when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  // Gives the bare slot to a call that fills it, without releasing what it holds, so it is for a
  // pointer that is still null.
  T** Out() { return &p_; }
  void** OutVoid() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// The shortcut's full name in the user's Send To folder, or false with why.
bool ShortcutPath(std::wstring* link, std::string* why) {
  // The shell's DLL is loaded for these verbs only: every other run starts
  // without it.
  using KnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
  const HMODULE shell = LoadLibraryW(L"shell32.dll");
  const auto knownFolderPath = shell == nullptr ? nullptr
      : reinterpret_cast<KnownFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")));
  PWSTR folder = nullptr;
  // GetLastError stands for either step here: the DLL that did not load or the function not found
  // in it. It has to be read before another call can change it.
  const HRESULT result = knownFolderPath == nullptr ? HRESULT_FROM_WIN32(GetLastError())
                                                    : knownFolderPath(FOLDERID_SendTo, 0, nullptr, &folder);
  if (FAILED(result)) {
    // The shell wants this buffer freed even when the call failed; freeing null does nothing.
    CoTaskMemFree(folder);
    *why = "cannot find your Send To folder: " + ErrorText(static_cast<unsigned long>(result));
    return false;
  }
  *link = std::wstring(folder) + L"\\" + Widen(kSendToName) + L".lnk";
  CoTaskMemFree(folder);
  return true;
}

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::wstring(path, length);
}

// The program a shortcut leads to, as stored; false when the file is no
// shortcut the shell can read.
bool ShortcutTarget(const std::wstring& link, std::wstring* target) {
  // The link object is made empty, asked for its file interface, loaded from disk and only then
  // asked for its path; the `||` chain stops at the first failure, so no null interface is used. A
  // shortcut that stores no file path still succeeds, with an empty target, which neither check
  // below accepts.
  ComPtr<IShellLinkW> shortcut;
  ComPtr<IPersistFile> file;
  wchar_t path[MAX_PATH * 4] = {};
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shortcut.OutVoid())) ||
      FAILED(shortcut->QueryInterface(IID_IPersistFile, file.OutVoid())) || FAILED(file->Load(link.c_str(), STGM_READ)) ||
      FAILED(shortcut->GetPath(path, MAX_PATH * 4, nullptr, SLGP_RAWPATH))) {
    return false;
  }
  *target = path;
  return true;
}

// Identity comes first, since one file can be reached by several paths. The comparison of full
// paths, in any case, covers a target that cannot be opened: "c:\Q\QRLHOST.EXE" equals
// "C:\q\qrlhost.exe".
bool IsThisProgram(const std::wstring& target) {
  const std::wstring self = ThisProgram();
  return SameFile(target, self) ||
         CompareStringOrdinal(FullPathOf(target).c_str(), -1, self.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Goes by the text alone, so a shortcut to a copy since moved or deleted still counts:
// "C:\old\qrlhost.exe" is cut after its last separator to "qrlhost.exe".
bool NamesAQrlhost(const std::wstring& target) {
  const size_t slash = target.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
  return CompareStringOrdinal(name.c_str(), -1, L"qrlhost.exe", -1, TRUE) == CSTR_EQUAL;
}

// Writes the shortcut to this program, starting in its folder.
bool WriteShortcut(const std::wstring& link, std::string* why) {
  ComPtr<IShellLinkW> shortcut;
  ComPtr<IPersistFile> file;
  // `result` keeps the first failure, as each later step runs only after a success; nothing
  // reaches the disk before Save.
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shortcut.OutVoid());
  if (SUCCEEDED(result)) result = shortcut->SetPath(ThisProgram().c_str());
  if (SUCCEEDED(result)) result = shortcut->SetWorkingDirectory(ProgramFolder().c_str());
  if (SUCCEEDED(result)) result = shortcut->QueryInterface(IID_IPersistFile, file.OutVoid());
  if (SUCCEEDED(result)) result = file->Save(link.c_str(), TRUE);
  if (FAILED(result)) *why = ErrorText(static_cast<unsigned long>(result));
  return SUCCEEDED(result);
}

}  // namespace

int RunInstallSendTo() {
  // Declared first so that it is destroyed last; the interfaces live inside the helpers and are
  // released before COM ends.
  ComScope com;
  std::wstring link, target;
  std::string why;
  if (!ShortcutPath(&link, &why)) return Fail(why);
  const std::string shown = Narrow(link);
  std::string replaced;
  if (Exists(link)) {
    // A file that cannot be read as a shortcut is refused like one that leads elsewhere, so
    // nothing foreign is overwritten.
    if (!ShortcutTarget(link, &target) || !NamesAQrlhost(target)) {
      return Fail(shown + " is there already and does not lead to a qrlhost.exe; it was left as it is");
    }
    if (IsThisProgram(target)) {
      PrintOut("already in Send To: " + shown + "\n");
      return 0;
    }
    replaced = " (in place of the one to " + Narrow(target) + ")";
  }
  if (!WriteShortcut(link, &why)) return Fail("cannot write " + shown + ": " + why);
  PrintOut("added to Send To: " + shown + ", leading to " + Narrow(ThisProgram()) + replaced + "\n");
  return 0;
}

int RunUninstallSendTo() {
  ComScope com;
  std::wstring link, target;
  std::string why;
  if (!ShortcutPath(&link, &why)) return Fail(why);
  const std::string shown = Narrow(link);
  if (!Exists(link)) {
    PrintOut("not in Send To: there is no " + shown + "\n");
    return 0;
  }
  if (!ShortcutTarget(link, &target)) return Fail("left " + shown + " as it is: it is no shortcut qrlhost can read");
  // Stricter than install, which replaces the shortcut of any qrlhost.exe: here another copy's
  // shortcut stays.
  if (!IsThisProgram(target)) {
    return Fail("left " + shown + " as it is: it leads to " + Narrow(target) + ", not to this qrlhost (" +
                Narrow(ThisProgram()) + ")");
  }
  if (!DeleteFileW(link.c_str())) return Fail("cannot remove " + shown + ": " + ErrorText(GetLastError()));
  PrintOut("removed from Send To: " + shown + "\n");
  return 0;
}
