// An input image file read whole into memory, for the decoders. Not mapped:
// another program may cut a mapped file while it is read (Linux lets it,
// under Wine), and a read of the part that is gone then faults. Read, a cut
// is a short read, said in words.
#pragma once

#include <string>

#include "host/images/image.h"

// The bytes of the file at `path`; false with why in words: the system's
// (no such file, access denied), "the file is larger than 4 GB", or "the
// file changed while it was read" when it ends before the size it had when
// opened, or goes on past it.
bool ReadInputFile(const std::wstring& path, PixelBytes* bytes, std::string* why);
