/*
 * Starts the qrlhost.exe that lies beside the test program, collects its exit status and output,
 * and makes and checks the pictures it works on. A run goes either straight through CreateProcessW
 * with pipes, or through a Unix shell under Wine, whose results come back in files under /tmp.
 * Pictures travel as tightly packed BGRA bytes: MakePicture fills them, EncodePicture turns them
 * into a file's bytes, ReadPicture decodes an output, and the grid checks compare the two. The
 * imaging functions share one WIC factory, made on first use. Failures come back as false, -1,
 * empty data or an unset ok, for the test to assert on.
 */
#include "host_support.h"

#include <initguid.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "plugin/grid.h"
#include "settings/settings.h"
#include "tests/support/test_bytes.h"

namespace {

// Windows command-line quoting of one argument.
std::wstring QuoteArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  // Backslashes are counted and held back, since what they mean depends on whether a quote
  // follows.
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote; before any other
    // character they stand as they are. So a\"b becomes "a\\\"b", while C:\x keeps its single
    // backslash.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring HostExe() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  // The + 1 keeps the separator, so the name can be added directly.
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"qrlhost.exe";
}

// The current environment with `changes` applied, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& changes) {
  std::vector<std::wstring> entries;
  wchar_t* strings = GetEnvironmentStringsW();
  // The block is a row of strings, each with its own terminator, ended by an empty string.
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) entries.emplace_back(entry);
  FreeEnvironmentStringsW(strings);
  for (const std::wstring& change : changes) {
    // The name is taken with its '=', so that TEMP= does not match TEMPDIR=. Each change must
    // contain one: without it the name is empty, and every entry matches an empty name.
    const std::wstring name = change.substr(0, change.find(L'=') + 1);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::wstring& e) { return _wcsnicmp(e.c_str(), name.c_str(), name.size()) == 0; }),
                  entries.end());
    // "NAME=" alone just removes the variable; "NAME=value" puts the new entry in place of the one
    // erased above.
    if (change.size() > name.size()) entries.push_back(change);
  }
  std::wstring block;
  // The terminator is added as a character, so it becomes part of the string; one more after the
  // loop ends the block.
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

// Returns when every write end of the pipe is closed or a read fails. The caller must therefore
// have closed its own copy of the write end, or this waits forever.
std::string ReadAll(HANDLE pipe) {
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  return text;
}

// Wine's own conversion of a Windows path to the Unix one.
std::string UnixPath(const std::wstring& path) {
  typedef char*(__cdecl * UnixName)(const wchar_t*);
  // Looked up once and kept. The export exists in Wine's kernel32 and not in that of Windows,
  // where the result of this function is an empty string.
  static const auto convert = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return std::string();
  char* unix = convert(path.c_str());
  if (!unix) return std::string();
  std::string result = unix;
  // Wine allocates the name on the process heap and leaves it to the caller to free.
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A missing file gives an empty text, which RunShellWithBase turns into -1.
std::string FileText(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  ReadBytes(path, &bytes);
  return std::string(bytes.begin(), bytes.end());
}

// COM's entries, found at run time so that the test programs link nothing
// more than the DLL's own tests do.
struct Com {
  // Both stay null when the entry is not found, and Factory then makes nothing.
  HRESULT(WINAPI* initialize)(void*, DWORD) = nullptr;
  HRESULT(WINAPI* create)(REFCLSID, IUnknown*, DWORD, REFIID, void**) = nullptr;
};

IWICImagingFactory* Factory() {
  // The initialiser runs once, at the first call. A failure is kept as well: the pointer stays
  // null for the rest of the process, and each caller checks for that.
  static IWICImagingFactory* factory = [] {
    IWICImagingFactory* made = nullptr;
    const HMODULE ole = LoadLibraryW(L"ole32.dll");
    Com com;
    com.initialize = reinterpret_cast<decltype(com.initialize)>(reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")));
    com.create = reinterpret_cast<decltype(com.create)>(reinterpret_cast<void*>(GetProcAddress(ole, "CoCreateInstance")));
    if (com.initialize && com.create) {
      com.initialize(nullptr, COINIT_MULTITHREADED);
      com.create(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                 reinterpret_cast<void**>(&made));
    }
    return made;
  }();
  return factory;
}

const GUID& ContainerOf(ImageKind kind) {
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // without a case.
  switch (kind) {
    case ImageKind::kPng: return GUID_ContainerFormatPng;
    case ImageKind::kJpeg: return GUID_ContainerFormatJpeg;
    case ImageKind::kGif: return GUID_ContainerFormatGif;
    case ImageKind::kBmp: return GUID_ContainerFormatBmp;
    case ImageKind::kTiff: return GUID_ContainerFormatTiff;
  }
  return GUID_ContainerFormatPng;
}

// Accepts null and leaves null behind, so cleanup can run the same way however far a chain of
// calls got.
template <typename T>
void Release(T*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

}  // namespace

std::wstring Utf16(const std::string& utf8) {
  // The conversion fails for a length of zero, so the empty string is answered here.
  if (utf8.empty()) return std::wstring();
  // The first call measures and the second converts. The length is passed explicitly, so no
  // terminator is counted and a NUL inside the text is kept.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  // Measured first, then converted, as in Utf16; one UTF-16 unit can take up to three bytes.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// When the program cannot be started, exitCode keeps the value HostRun gives it and err holds the
// reason, so a test that prints err shows it.
HostRun RunHost(const std::vector<std::wstring>& arguments, const std::vector<std::wstring>& environment,
                const std::function<void(DWORD processId)>& whileRunning) {
  HostRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return run;
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return run;
  }
  // The child inherits every inheritable handle, but it needs just the write ends, so the read
  // ends are taken out.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child shares the test program's own standard input; input through a pipe is tested by way
  // of ShellIn.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  // CreateProcessW may write into the command line it is given, so it has to be a buffer of our
  // own and not a constant.
  std::wstring line = QuoteArgument(HostExe());
  for (const std::wstring& argument : arguments) line += L" " + QuoteArgument(argument);
  std::wstring block = EnvironmentBlock(environment);
  PROCESS_INFORMATION process = {};
  // Under a heavily loaded machine Wine's CreateProcessW now and then fails
  // at once; a few tries tell that apart from a program that cannot start.
  BOOL started = FALSE;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                             nullptr, &startup, &process);
    if (!started) startError = GetLastError();
  }
  if (!started) run.err = "CreateProcessW failed with error " + std::to_string(startError);
  // Closed before reading: as long as this process holds a write end, ReadAll would not see the
  // end of the output after the child exits.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (started) {
    // Runs before anything is read, so it must not wait for the program to end if that program
    // could fill a pipe meanwhile.
    if (whileRunning) whileRunning(process.dwProcessId);
    // stderr is small; stdout is read first so that neither pipe fills.
    run.out = ReadAll(outRead);
    run.err = ReadAll(errRead);
    // Both pipes have ended by now, so the process is normally about to exit. The limit of two
    // minutes covers this wait alone and not the reading before it.
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

namespace {

// Runs `command` in sh -c with its exit status written to `base`.code when
// it ends; waits for that file. Returns the status, or -1.
int RunShellWithBase(const std::string& command, const std::wstring& base, const std::string& unixBase) {
  // The status goes to .part and is then renamed to .code. A rename within one folder happens in
  // one step, so the loop below cannot find a file still without its number. The ';' makes the
  // status be written whether the command succeeds or not. The base is not quoted, so it must be
  // free of characters special to the shell.
  const std::string script = command + "; echo $? >" + unixBase + ".part && mv " + unixBase + ".part " + unixBase + ".code";
  std::wstring line = L"/bin/sh -c " + QuoteArgument(Utf16(script));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  // For a Unix program these handles may be null, so they are checked before closing.
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  // Wine gives no handle to wait on for a Unix program: the exit status's
  // file appears, whole, when it is done.
  const std::wstring code = base + L".code";
  // Looks every 20 ms, up to 120000 / 20 = 6000 times. When the time runs out the file is still
  // missing, its text is empty and the result is -1.
  for (int waited = 0; waited < 120000 && GetFileAttributesW(code.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 20) {
    Sleep(20);
  }
  const std::string status = FileText(code);
  DeleteFileW(code.c_str());
  return status.empty() ? -1 : atoi(status.c_str());
}

// Names for one shell run's side files: as Windows sees them and as Unix does.
// They lie in the machine's /tmp, which test programs of other Wine prefixes
// share, and each wineserver numbers its processes alike: the clock's count
// keeps the names of two programs with the same process id apart.
void ShellFileNames(std::wstring* base, std::string* unixBase) {
  static unsigned counter = 0;
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  // For process 32, first call and clock 5000 the name is wzq-host-32-1-5000. Wine's Z: drive
  // stands for the Unix root, so both spellings lead to the same file.
  const std::string name = "wzq-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
                           "-" + std::to_string(now.QuadPart);
  *base = L"Z:\\tmp\\" + Utf16(name);
  *unixBase = "/tmp/" + name;
}

}  // namespace

// The command's output is not captured: it goes where the command itself redirects it.
int RunShell(const std::string& command) {
  std::wstring base;
  std::string unixBase;
  ShellFileNames(&base, &unixBase);
  return RunShellWithBase(command, base, unixBase);
}

// Taken by value because the QRL marks are replaced in place.
int ShellIn(const std::wstring& folder, std::string command) {
  wchar_t prefix[1024] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
  // The variables are written before the program's name, so they hold for that one program, and
  // each QRL in a pipeline brings its own.
  const std::string qrl = "WINEDEBUG=-all LANG=ja_JP.UTF-8 WINEPREFIX=" + ShellQuote(Utf8(prefix)) + " " WZ_WINE_LOADER " " +
                          ShellQuote(UnixPathOf(HostExePath()));
  // The search starts from the beginning again after each replacement, so the text put in must not
  // contain QRL itself, or the loop would not end. The match minds case, so the name qrlhost.exe
  // does no harm.
  for (size_t at; (at = command.find("QRL")) != std::string::npos;) command.replace(at, 3, qrl);
  // With && the command does not run in the wrong folder when cd fails; the failure becomes the
  // status instead.
  return RunShell("cd " + ShellQuote(UnixPathOf(folder)) + " && " + command);
}

// Unlike RunHost, this goes through the Unix loader, so the locale applies and GNU time can
// measure the peak memory. Standard output, error and the measurement each go to a file beside the
// status.
HostRun RunHostFromShell(const std::vector<std::wstring>& arguments, const std::string& locale) {
  HostRun run;
  std::wstring base;
  std::string unixBase;
  ShellFileNames(&base, &unixBase);
  wchar_t prefix[1024] = {};
  GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
  // The format %M is the largest resident size in kilobytes. It is written to the .mem file so
  // that it does not mix with the program's own stderr.
  std::string command = "cd /tmp && unset DISPLAY WAYLAND_DISPLAY && LANG=" + locale + " LC_ALL=" + locale + " WINEDEBUG=-all WINEPREFIX=" +
                        ShellQuoted(Utf8(prefix)) + " " WZ_GNU_TIME " -f %M -o " + unixBase + ".mem " WZ_WINE_LOADER " " +
                        ShellQuoted(UnixPath(HostExe()));
  for (const std::wstring& argument : arguments) command += " " + ShellQuoted(Utf8(argument));
  command += " >" + unixBase + ".out 2>" + unixBase + ".err";
  const int status = RunShellWithBase(command, base, unixBase);
  // At -1 there is no status, and exitCode keeps its initial value.
  if (status >= 0) run.exitCode = static_cast<DWORD>(status);
  run.out = FileText(base + L".out");
  run.err = FileText(base + L".err");
  // GNU time puts "Command exited with non-zero status N" before the figure.
  std::string memory = FileText(base + L".mem");
  while (!memory.empty() && (memory.back() == '\n' || memory.back() == '\r')) memory.pop_back();
  // The figure is on the last line: "Command exited with non-zero status 2", a newline and "5120"
  // give 5120. With a single line find_last_of returns npos, and npos + 1 is 0, so the whole text
  // is taken.
  if (!memory.empty()) run.peakKilobytes = atol(memory.substr(memory.find_last_of('\n') + 1).c_str());
  // The .code file is not in this list because RunShellWithBase has removed it already.
  for (const wchar_t* ending : {L".out", L".err", L".mem"}) DeleteFileW((base + ending).c_str());
  return run;
}

HostTestFolder::HostTestFolder(const std::wstring& suffix) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    wchar_t name[64];
    swprintf(name, 64, L"wzqh_%lu_%u", GetCurrentProcessId(), ++counter);
    const std::wstring candidate = std::wstring(temp) + name + suffix;
    // Creation fails when the name exists, so a folder left by an earlier process with the same
    // number is passed over and the counter moves on.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      // The backslash is part of the path, so names can be added directly. If no attempt succeeds
      // the path stays empty.
      path_ = candidate + L"\\";
      return;
    }
  }
}

HostTestFolder::~HostTestFolder() {
  // An empty path means that no folder was made; RemoveTree looks at the last character and must
  // not get an empty string.
  if (!path_.empty()) RemoveTree(path_);
}

// Names directly in the folder, files and folders alike, sorted because the order of a search is
// not fixed. Nothing below them is listed.
std::vector<std::wstring> HostTestFolder::Entries() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path_ + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring entry = found.cFileName;
    if (entry != L"." && entry != L"..") names.push_back(entry);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::wstring& folder) {
  const std::wstring base = folder.back() == L'\\' ? folder : folder + L"\\";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((base + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring entry = found.cFileName;
      if (entry == L"." || entry == L"..") continue;
      const std::wstring path = base + entry;
      // DeleteFileW refuses a read-only file, so the attributes are reset first.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    // An open search keeps the folder in use, so it is closed before the folder is removed.
    FindClose(search);
  }
  // Works on an empty folder alone, which is why the contents go first. Results are not checked:
  // what is still in use stays behind.
  RemoveDirectoryW(base.c_str());
}

// A snapshot of the names in the temporary folder that match qrlhost-*. Take one before a run and
// hand it to NewPrivateSettingsFolders afterwards.
std::vector<std::wstring> PrivateSettingsFolders() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((std::wstring(temp) + L"qrlhost-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::vector<std::wstring> NewPrivateSettingsFolders(const std::vector<std::wstring>& before) {
  std::vector<std::wstring> added;
  for (const std::wstring& name : PrivateSettingsFolders()) {
    // Names that were there before are left out, so leftovers of earlier runs do not count; names
    // that have vanished since are not reported.
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  }
  return added;
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  // An existing file is replaced, and no one else can open it while it is written.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as a failure. An empty vector makes an empty file and gives true.
  return ok && written == bytes.size();
}

bool ReadBytes(const std::wstring& path, std::vector<uint8_t>* bytes) {
  // Cleared before opening, so after a failure the caller holds no bytes from an earlier read.
  bytes->clear();
  // Others may read at the same time, but a handle that is open for writing makes this fail;
  // EncodePicture depends on closing its stream first.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  CloseHandle(file);
  return true;
}

Picture MakePicture(int width, int height, uint32_t (*pixel)(int x, int y)) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.frames = 1;
  picture.ok = true;
  // The cast comes first so that the product is computed in size_t and not in int.
  picture.bgra.resize(4 * static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixel(x, y);
      uint8_t* p = &picture.bgra[(static_cast<size_t>(y) * width + x) * 4];
      // The lowest byte goes first: 0x80402010 is stored as 10 20 40 80, which is blue, green,
      // red, alpha.
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(value >> (8 * c));
    }
  }
  return picture;
}

// Each step runs just when the one before succeeded, and ok is set at the very end, so a partial
// failure leaves ok as Picture starts it. The first frame is decoded; the others are merely
// counted. Every format is converted to 32-bit BGRA, so pictures from any file can be compared
// byte by byte.
Picture ReadPicture(const std::wstring& path) {
  Picture picture;
  IWICImagingFactory* factory = Factory();
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT width = 0, height = 0, frames = 0;
  if (factory &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetFrameCount(&frames)) && SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(frame->GetSize(&width, &height)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeCustom))) {
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.frames = frames;
    picture.bgra.resize(4 * static_cast<size_t>(width) * height);
    picture.ok = SUCCEEDED(converter->CopyPixels(nullptr, 4 * width, static_cast<UINT>(picture.bgra.size()),
                                                 picture.bgra.data()));
  }
  Release(converter);
  Release(frame);
  Release(decoder);
  return picture;
}

// True when grid pixels are black and all others have the input's colour. The grid is that of
// kDefaultSettings, so this suits runs that use the defaults. Alpha is not compared;
// ExpectGridKeepingAlpha does that.
bool IsGridOver(const std::wstring& path, const Picture& input) {
  const Picture out = ReadPicture(path);
  if (!out.ok || out.width != input.width || out.height != input.height) return false;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const uint8_t black[3] = {0, 0, 0};
      if (memcmp(out.At(x, y), IsGridPixel(x, y, kDefaultSettings) ? black : input.At(x, y), 3) != 0) return false;
    }
  }
  return true;
}

// Judges by the container format the decoder reports. No pixels are decoded, so a true result does
// not show that the picture is intact.
bool DecodesAs(const std::wstring& path, ImageKind kind) {
  IWICImagingFactory* factory = Factory();
  IWICBitmapDecoder* decoder = nullptr;
  GUID container = {};
  const bool ok = factory &&
                  SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                               WICDecodeMetadataCacheOnDemand, &decoder)) &&
                  SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, ContainerOf(kind));
  Release(decoder);
  return ok;
}

// WIC writes to a temporary file, whose bytes are then read back. Any failure gives an empty
// vector.
std::vector<uint8_t> EncodePicture(const Picture& picture, ImageKind kind, bool alpha, int frames) {
  std::vector<uint8_t> bytes;
  IWICImagingFactory* factory = Factory();
  wchar_t temp[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // With 0 as its number the call finds an unused name and creates the file, which is deleted at
  // the end whether encoding worked or not.
  GetTempFileNameW(temp, L"wzq", 0, name);
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  bool ok = factory && SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromFilename(name, GENERIC_WRITE)) &&
            SUCCEEDED(factory->CreateEncoder(ContainerOf(kind), nullptr, &encoder)) &&
            SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache));
  std::vector<uint8_t> bgr(3 * static_cast<size_t>(picture.width) * picture.height);
  // Drops each fourth byte, alpha, without blending: the colours stay as they are.
  for (size_t i = 0; i < bgr.size() / 3; ++i) std::copy_n(&picture.bgra[4 * i], 3, &bgr[3 * i]);
  for (int f = 0; ok && f < frames; ++f) {
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* properties = nullptr;
    IWICBitmap* bitmap = nullptr;
    IWICFormatConverter* converter = nullptr;
    IWICPalette* palette = nullptr;
    WICPixelFormatGUID format = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    const WICPixelFormatGUID wanted = format;
    // SetPixelFormat changes its argument to the nearest format the encoder can write, so the
    // result has to be compared with the wanted one before raw pixels are handed over.
    ok = SUCCEEDED(encoder->CreateNewFrame(&frame, &properties)) && SUCCEEDED(frame->Initialize(properties)) &&
         SUCCEEDED(frame->SetSize(picture.width, picture.height)) && SUCCEEDED(frame->SetPixelFormat(&format));
    if (ok && IsEqualGUID(format, wanted)) {
      // Rows have no padding, so a picture 29 wide has a stride of 87 bytes without alpha and 116
      // with it.
      const UINT stride = (alpha ? 4 : 3) * picture.width;
      ok = SUCCEEDED(frame->WritePixels(picture.height, stride, stride * picture.height,
                                        alpha ? const_cast<BYTE*>(picture.bgra.data()) : bgr.data()));
    } else if (ok) {
      // GIF: through a palette made from the picture.
      ok = SUCCEEDED(factory->CreateBitmapFromMemory(picture.width, picture.height, GUID_WICPixelFormat32bppBGRA,
                                                     4 * picture.width, static_cast<UINT>(picture.bgra.size()),
                                                     const_cast<BYTE*>(picture.bgra.data()), &bitmap)) &&
           SUCCEEDED(factory->CreatePalette(&palette)) && SUCCEEDED(palette->InitializeFromBitmap(bitmap, 256, FALSE)) &&
           SUCCEEDED(frame->SetPalette(palette)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
           SUCCEEDED(converter->Initialize(bitmap, format, WICBitmapDitherTypeNone, palette, 0,
                                           WICBitmapPaletteTypeCustom)) &&
           SUCCEEDED(frame->WriteSource(converter, nullptr));
    }
    ok = ok && SUCCEEDED(frame->Commit());
    // These run after a failure too, since those not yet made are null.
    Release(converter);
    Release(palette);
    Release(bitmap);
    Release(properties);
    Release(frame);
    // PNG, JPEG and BMP get one frame whatever `frames` says.
    if (kind != ImageKind::kGif && kind != ImageKind::kTiff) break;
  }
  // The frames have been committed first, as the encoder requires.
  ok = ok && SUCCEEDED(encoder->Commit());
  Release(encoder);
  // The stream holds the file open for writing, so it is released before ReadBytes opens the file.
  Release(stream);
  if (ok) ReadBytes(name, &bytes);
  DeleteFileW(name);
  return bytes;
}

// Builds a PNG without an encoder, for headers and chunks WIC would not write. The scanlines are
// bytes already packed for the given depth, and neither their length nor their count is checked
// against the size.
std::vector<uint8_t> HandmadePng(uint32_t width, uint32_t height, uint8_t colourType, uint8_t depth,
                                 const std::vector<std::vector<uint8_t>>& scanlines,
                                 const std::vector<std::pair<std::string, std::string>>& chunks) {
  using test_bytes::Be32;
  using test_bytes::PngChunk;
  std::string raw;
  // Each row begins with filter type 0, which means its bytes are stored unchanged.
  for (const std::vector<uint8_t>& line : scanlines) raw += '\0' + std::string(line.begin(), line.end());
  std::string png = test_bytes::kPngSignature;
  // IHDR's data is 13 bytes: width and height with 4 each, depth, colour type, and three zeros for
  // compression, filter method and no interlacing.
  png += PngChunk("IHDR", Be32(width) + Be32(height) + std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0});
  // The extra chunks come between IHDR and IDAT, in the order given.
  for (const auto& extra : chunks) png += PngChunk(extra.first, extra.second);
  png += PngChunk("IDAT", test_bytes::StoredZlib(raw)) + PngChunk("IEND", "");
  return std::vector<uint8_t>(png.begin(), png.end());
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& needle) {
  // The needle should be ASCII: where char is signed, a byte from 0x80 up compares as a positive
  // number with a negative one and does not match.
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

// These three give test files access to helpers that the unnamed namespace above hides.
std::wstring HostExePath() { return HostExe(); }
std::string UnixPathOf(const std::wstring& path) { return UnixPath(path); }
std::string ShellQuote(const std::string& text) { return ShellQuoted(text); }

// Returns void because ASSERT macros leave with a plain return. The first wrong pixel ends this
// check, so a bad picture gives one message instead of thousands, while the calling test goes on.
void ExpectGridKeepingAlpha(const Picture& in, const Picture& out, const std::string& name) {
  ASSERT_TRUE(out.ok) << name;
  ASSERT_EQ(out.width, in.width) << name;
  ASSERT_EQ(out.height, in.height) << name;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const uint8_t* was = in.At(x, y);
      const uint8_t* now = out.At(x, y);
      // Alpha must be unchanged on grid pixels as well, so it is checked before the grid is
      // considered.
      ASSERT_EQ(now[3], was[3]) << name << ": alpha of (" << x << ", " << y << ")";
      const bool grid = IsGridPixel(x, y, kDefaultSettings);
      for (int c = 0; c < 3; ++c) {
        // Colour is compared even where alpha is 0, so a writer that clears invisible pixels would
        // fail here.
        ASSERT_EQ(now[c], grid ? 0 : was[c]) << name << ": channel " << c << " of (" << x << ", " << y << ")";
      }
    }
  }
}
