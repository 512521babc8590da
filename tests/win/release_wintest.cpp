// The two binaries of an unpacked release, read as Windows reads them: their
// version resources (what a file's properties show) and the plug-in's own
// resources, which must be the bytes they were before the version resource
// was added. The release test (tests/release/dist_test.py) runs this with
// WZ_RELEASE_DIR, the unpacked folder, and WZ_RELEASE_VERSION, the version
// the VERSION file gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

std::wstring ReleaseFile(const wchar_t* name) {
  std::wstring dir = Environment(L"WZ_RELEASE_DIR");
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  return dir + name;
}

// "1.2.3" as its three numbers; false unless it is exactly that.
bool ParseVersion(const std::wstring& text, unsigned parts[3]) {
  wchar_t rest = 0;
  return swscanf(text.c_str(), L"%u.%u.%u%lc", &parts[0], &parts[1], &parts[2], &rest) == 3;
}

class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool ok() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    void* p = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(data_.data(), L"\\", &p, &n) || n < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(p);
  }

  // The language and code page pairs of \VarFileInfo\Translation.
  std::vector<std::pair<WORD, WORD>> Translations() const {
    std::vector<std::pair<WORD, WORD>> result;
    void* p = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &p, &n)) return result;
    const WORD* words = static_cast<const WORD*>(p);
    for (UINT i = 0; i + 1 < n / sizeof(WORD); i += 2) result.emplace_back(words[i], words[i + 1]);
    return result;
  }

  // A value of one string block ("041104B0"); "<missing>" when absent.
  std::wstring Text(const wchar_t* block, const wchar_t* name) const {
    std::wstring key = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
    void* p = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(data_.data(), key.c_str(), &p, &n) || p == nullptr) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(p));
  }

 private:
  std::vector<uint8_t> data_;
};

std::string Narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

bool HasJapanese(const std::wstring& text) {
  for (wchar_t c : text) {
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) return true;
  }
  return false;
}

TEST(Release, VersionResourcesCarryTheVersionInJapaneseAndEnglish) {
  const std::wstring version = Environment(L"WZ_RELEASE_VERSION");
  unsigned parts[3] = {};
  ASSERT_TRUE(ParseVersion(version, parts)) << "WZ_RELEASE_VERSION is '" << Narrow(version) << "'";
  ASSERT_FALSE(Environment(L"WZ_RELEASE_DIR").empty()) << "WZ_RELEASE_DIR names no folder";

  const struct {
    const wchar_t* name;
    DWORD fileType;
    const wchar_t* productNameJa;
  } files[] = {
      {L"WZ_QRL.dll", VFT_DLL, L"WZ_QRL \u30B0\u30EA\u30C3\u30C9\u30D5\u30A3\u30EB\u30BF\u30FC"},
      {L"qrlhost.exe", VFT_APP, L"WZ_QRL \u30B0\u30EA\u30C3\u30C9\u30D5\u30A3\u30EB\u30BF\u30FC"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(Narrow(f.name));
    VersionInfo info(ReleaseFile(f.name));
    ASSERT_TRUE(info.ok()) << "no version resource: " << GetLastError();
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(parts[1], parts[0])));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, parts[2])));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, f.fileType);
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "neither a debug nor a pre-release build";

    const std::vector<std::pair<WORD, WORD>> expected = {{0x0411, 1200}, {0x0409, 1200}};
    EXPECT_EQ(info.Translations(), expected);

    for (const wchar_t* block : {L"041104B0", L"040904B0"}) {
      SCOPED_TRACE(Narrow(block));
      EXPECT_EQ(info.Text(block, L"FileVersion"), version);
      EXPECT_EQ(info.Text(block, L"ProductVersion"), version);
      EXPECT_EQ(info.Text(block, L"OriginalFilename"), f.name);
    }
    // The Japanese texts arrive as Japanese (the .rc is UTF-8), the English
    // ones without it.
    EXPECT_EQ(info.Text(L"041104B0", L"ProductName"), f.productNameJa);
    EXPECT_TRUE(HasJapanese(info.Text(L"041104B0", L"FileDescription")))
        << Narrow(info.Text(L"041104B0", L"FileDescription"));
    EXPECT_EQ(info.Text(L"040904B0", L"ProductName"), L"WZ_QRL grid filter");
    EXPECT_NE(info.Text(L"040904B0", L"FileDescription"), L"<missing>");
    EXPECT_NE(info.Text(L"040904B0", L"FileDescription"), info.Text(L"041104B0", L"FileDescription"));
  }
}

// --- The plug-in's own resources ------------------------------------------

// A resource's type or name as text: "#5" for a number (FindResource reads
// that form back as the number), the name otherwise.
std::wstring ResourceId(LPCWSTR id) {
  if (IS_INTRESOURCE(id)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(id));
  return id;
}

BOOL CALLBACK AddType(HMODULE, LPWSTR type, LONG_PTR out) {
  reinterpret_cast<std::set<std::wstring>*>(out)->insert(ResourceId(type));
  return TRUE;
}

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
  reinterpret_cast<std::set<std::wstring>*>(out)->insert(ResourceId(name));
  return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::set<WORD>*>(out)->insert(language);
  return TRUE;
}

std::set<std::wstring> Types(HMODULE module) {
  std::set<std::wstring> types;
  EnumResourceTypesW(module, AddType, reinterpret_cast<LONG_PTR>(&types));
  return types;
}

std::set<std::wstring> Names(HMODULE module, const std::wstring& type) {
  std::set<std::wstring> names;
  EnumResourceNamesW(module, type.c_str(), AddName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

std::set<WORD> Languages(HMODULE module, const std::wstring& type, const std::wstring& name) {
  std::set<WORD> languages;
  EnumResourceLanguagesW(module, type.c_str(), name.c_str(), AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

// The bytes of one resource in its Japanese form; empty when there is none.
std::vector<uint8_t> ResourceBytes(HMODULE module, const std::wstring& type, const std::wstring& name) {
  HRSRC found = FindResourceExW(module, type.c_str(), name.c_str(), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* p = loaded ? LockResource(loaded) : nullptr;
  if (p == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

// The plug-in's string table and two dialog templates are the bytes that
// resources/wz_qrl.rc compiles to without the version resource: this
// program links that .rc alone, and its own resources are the reference.
TEST(Release, PluginResourcesAreTheStringTableAndDialogsAsBeforePlusTheVersion) {
  HMODULE dll = LoadLibraryExW(ReleaseFile(L"WZ_QRL.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(dll, nullptr) << "cannot load WZ_QRL.dll as data: " << GetLastError();
  HMODULE self = GetModuleHandleW(nullptr);

  const std::wstring dialogs = L"#5", strings = L"#6", version = L"#16";
  EXPECT_EQ(Types(dll), (std::set<std::wstring>{dialogs, strings, version}))
      << "dialogs, strings and the version, nothing else";
  EXPECT_EQ(Names(dll, dialogs), (std::set<std::wstring>{L"COLORSELDLG", L"QRLDLG"}));
  EXPECT_FALSE(Names(dll, strings).empty());
  for (const std::wstring& type : {dialogs, strings}) {
    ASSERT_EQ(Names(dll, type), Names(self, type)) << "type " << Narrow(type);
    for (const std::wstring& name : Names(self, type)) {
      SCOPED_TRACE(Narrow(type + L" " + name));
      const std::vector<uint8_t> bytes = ResourceBytes(dll, type, name);
      ASSERT_FALSE(bytes.empty()) << "missing in Japanese";
      const std::vector<uint8_t> reference = ResourceBytes(self, type, name);
      EXPECT_TRUE(bytes == reference) << "differs from the .rc compiled alone: " << bytes.size() << " bytes against "
                                      << reference.size();
      EXPECT_EQ(Languages(dll, type, name), (std::set<WORD>{MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)}))
          << "Japanese only";
    }
  }
  FreeLibrary(dll);
}

}  // namespace
