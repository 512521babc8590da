/*
 * Opens folders, lists them in a fixed order and tells which folder on which volume each one is. A
 * walk starts with Open on a path and goes down with OpenInside, which resolves a name against the
 * parent's open handle. List and Identity work on that handle, which the object owns and closes
 * when it is destroyed.
 */
#include "host/run/survey_folder_win32.h"

#include <winternl.h>

#include <algorithm>

#include "host/system/text_win32.h"

namespace {

constexpr ACCESS_MASK kListing = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Others may go on writing, renaming and deleting in the folder while it is being walked.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// By name in any case; two names that differ only in case (a
// case-sensitive folder) in a fixed order.
bool ByName(const std::wstring& a, const std::wstring& b) {
  // Without the second comparison, names equal but for case would count as equal, and std::sort
  // could leave them in either order.
  const std::wstring foldedA = Folded(a), foldedB = Folded(b);
  return foldedA != foldedB ? foldedA < foldedB : a < b;
}

// Takes the entries of one buffer the system filled.
void TakeEntries(const uint8_t* buffer, std::vector<std::wstring>* files, std::vector<FolderEntry>* folders) {
  for (size_t at = 0;;) {
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
    // The name has no terminating zero and its length is in bytes: 10 bytes are 5 characters.
    const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
    // Hidden folders are left out as well as hidden files, so nothing below them turns up in a
    // walk.
    if (!(entry->FileAttributes & FILE_ATTRIBUTE_HIDDEN) && name != L"." && name != L"..") {
      if (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        folders->push_back({name, static_cast<uint64_t>(entry->FileId.QuadPart)});
      } else {
        files->push_back(name);
      }
    }
    if (entry->NextEntryOffset == 0) return;
    // The offset counts from the current entry, not from the start of the buffer.
    at += entry->NextEntryOffset;
  }
}

}  // namespace

std::wstring Folded(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

WalkedFolder::~WalkedFolder() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool WalkedFolder::Open(const std::string& path, DWORD* error) {
  // Windows opens a folder through CreateFileW only with the backup flag. An empty path stands for
  // the current folder.
  handle_ = CreateFileW(Widen(path.empty() ? "." : path).c_str(), kListing, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) *error = GetLastError();
  return handle_ != INVALID_HANDLE_VALUE;
}

bool WalkedFolder::OpenInside(const WalkedFolder& parent, const std::wstring& name, DWORD* error) {
  UNICODE_STRING object;
  object.Buffer = const_cast<wchar_t*>(name.c_str());
  object.Length = object.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  // With the parent's handle as root, `name` is a single name below it, so a parent renamed
  // meanwhile does not lead elsewhere.
  InitializeObjectAttributes(&attributes, &object, OBJ_CASE_INSENSITIVE, parent.handle_, nullptr);
  IO_STATUS_BLOCK status;
  HANDLE handle = nullptr;
  const NTSTATUS opened = NtOpenFile(&handle, kListing, &attributes, &status, kShareAll,
                                     FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT);
  // Negative NTSTATUS values are errors; they are translated so that callers get the same kind of
  // code as from Open.
  if (opened < 0) {
    *error = RtlNtStatusToDosError(opened);
    return false;
  }
  handle_ = handle;
  return true;
}

bool WalkedFolder::List(std::vector<std::wstring>* files, std::vector<FolderEntry>* folders, DWORD* error) const {
  // Kept off the stack for its size and one per thread, so that threads can list at once. The
  // entries hold 64-bit fields, hence the alignment. TakeEntries copies the names out before the
  // next call fills it again.
  alignas(8) static thread_local uint8_t buffer[64 * 1024];
  // The first call restarts the listing, so a folder can be listed again; later calls continue it.
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(handle_, kind, buffer, sizeof buffer)) {
      *error = GetLastError();
      break;
    }
    TakeEntries(buffer, files, folders);
  }
  // The loop ends only by an error, and running out of entries is the good one. After any other,
  // the lists may hold some entries, unsorted.
  if (*error != ERROR_NO_MORE_FILES) return false;
  std::sort(files->begin(), files->end(), ByName);
  std::sort(folders->begin(), folders->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return ByName(a.name, b.name); });
  return true;
}

bool WalkedFolder::Identity(FolderIdentity* identity) const {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle_, &information)) return false;
  identity->volume = information.dwVolumeSerialNumber;
  // Widened before the shift, which would be undefined on 32 bits: high 1 and low 2 give
  // 0x100000002.
  identity->index = static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  return true;
}
