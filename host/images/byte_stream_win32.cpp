/*
 * Keeps an encoder's output in a std::vector behind the IStream interface and gives it back
 * without copying. CreateByteStream makes the stream, the encoder writes and seeks in it, and
 * ByteStreamContents recognises it by a private interface id and swaps the vector out. Read, Write
 * and Seek share one position, which may lie past the last byte.
 */
#include "host/images/byte_stream_win32.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// {6A2E9D3C-2B4F-4D7E-9C11-8F0B5A7E42D1}: asks a stream whether it is one of
// ours, so that its bytes can be taken without a copy through Read.
const IID kByteStreamId = {0x6a2e9d3c, 0x2b4f, 0x4d7e, {0x9c, 0x11, 0x8f, 0x0b, 0x5a, 0x7e, 0x42, 0xd1}};

class ByteStream final : public IStream {
 public:
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IStream) || IsEqualIID(id, IID_ISequentialStream) ||
        IsEqualIID(id, kByteStreamId)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // `left` is a local because the object's own members are gone after the delete.
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

  // ISequentialStream
  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
    // Nothing is available when the position is past the end, where the plain subtraction would
    // wrap. With 10 bytes and position 8, a read of 5 copies 2 and returns S_FALSE.
    const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const size_t n = std::min<size_t>(count, available);
    if (n > 0) memcpy(into, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    const size_t end = position_ + count;
    // A sum smaller than the position has wrapped around size_t.
    if (end < position_) return STG_E_MEDIUMFULL;
    try {
      // After a seek past the end, resize also fills the gap before the position with zeros.
      // Growth example: capacity 4096 and end 5000 reserve 8192.
      if (end > bytes_.size()) {
        // resize alone would grow by what is asked; reserve doubles.
        if (end > bytes_.capacity()) bytes_.reserve(std::max(end, 2 * bytes_.capacity()));
        bytes_.resize(end);
      }
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (count > 0) memcpy(bytes_.data() + position_, from, count);
    position_ = end;
    if (written) *written = count;
    return S_OK;
  }

  // IStream
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
    int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(bytes_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const int64_t target = base + move.QuadPart;
    // A refused seek leaves the position as it was; a target past the end is accepted, and the
    // vector grows only at the next write.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<size_t>(target);
    if (now) now->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    try {
      // The position stays put, even when the new size falls below it.
      bytes_.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  // Writes land in the vector at once, so there is nothing to flush.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = {};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  // Private, so that the stream can only be destroyed through Release.
  ~ByteStream() = default;

  // Starts at 1: the reference that CreateByteStream's caller owns.
  LONG references_ = 1;
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace

IStream* CreateByteStream() { return new (std::nothrow) ByteStream(); }

bool ByteStreamContents(IStream* stream, std::vector<uint8_t>* bytes) {
  void* ours = nullptr;
  if (stream == nullptr || FAILED(stream->QueryInterface(kByteStreamId, &ours))) return false;
  // QueryInterface stored an IStream pointer, so the void pointer goes back through that type
  // first.
  ByteStream* byteStream = static_cast<ByteStream*>(static_cast<IStream*>(ours));
  // The stream is left holding what `bytes` held before, so its contents can be taken once.
  bytes->swap(byteStream->bytes());
  // Gives back the reference QueryInterface added; the caller's own remains.
  byteStream->Release();
  return true;
}
