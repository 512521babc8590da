#include "host/run/platform_win32.h"

#include "host/images/wic_win32.h"
#include "host/run/output_file_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

class WindowsCodec : public Codec {
 public:
  bool Start(std::string* why) { return imaging_.Start(why); }

  bool Decode(const std::string& path, uint64_t maxPixels, DecodedImage* decoded, std::string* why) override {
    return DecodeImageFile(imaging_, Widen(path), maxPixels, decoded, why);
  }

  bool DecodeBytes(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedImage* decoded,
                   std::string* why) override {
    return DecodeImageBytes(imaging_, data, size, maxPixels, decoded, why);
  }

  bool Encode(const Image& image, const EncodeOptions& options, const Resolution& resolution, const Metadata* metadata,
              std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why) override {
    return EncodeImage(imaging_, image, options, resolution, metadata, bytes, findings, why);
  }

 private:
  Imaging imaging_;
};

}  // namespace

std::unique_ptr<Codec> WindowsCodecs::ForThisThread(std::string* why) {
  auto codec = std::make_unique<WindowsCodec>();
  if (!codec->Start(why)) return nullptr;
  return codec;
}

bool PluginFilter::Apply(Image* image, const RowsDone& rowsDone) { return plugin_.FilterImage(image, folder_, rowsDone); }

void StderrConsole::Line(const std::string& text) { PrintErr(text + "\n"); }
void StderrConsole::ShowProgress(const std::string& text) { ShowProgressLine(text); }
void StderrConsole::ClearProgress() { ClearProgressLine(); }
bool StderrConsole::IsTerminal() const { return StderrIsConsole(); }

std::string WindowsFiles::FullPath(const std::string& name) const { return Narrow(FullPathOf(Widen(name))); }
bool WindowsFiles::Exists(const std::string& path) const { return ::Exists(Widen(path)); }
bool WindowsFiles::SameFile(const std::string& a, const std::string& b) const { return ::SameFile(Widen(a), Widen(b)); }

WriteOutcome WindowsFiles::WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                                       std::string* why) {
  return WriteOutputFile(Widen(path), bytes, overwrite, why);
}

bool WindowsFiles::ReadStandardInput(std::vector<uint8_t>* bytes, std::string* why) {
  DWORD error = 0;
  if (::ReadStandardInput(bytes, &error)) return true;
  *why = ErrorText(error);
  return false;
}

bool WindowsFiles::WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why) {
  DWORD error = 0;
  if (::WriteStandardOutput(bytes, &error)) return true;
  *why = ErrorText(error);
  return false;
}
