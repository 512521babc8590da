// An IStream over bytes in memory that grows the way a std::vector does, for
// the encoders to write into.
//
// The system's stream on global memory grows by exactly what each write
// needs; an encoder writing a large PNG in chunks of a few kilobytes then
// copies the whole output again at every chunk (under Wine that was most of
// the time of writing an 8000 x 6000 image). Doubling the room makes the
// copies add up to the output's size once.
#pragma once

#include <objidl.h>

#include <cstdint>
#include <vector>

// A new stream, positioned at its start, that holds no bytes; null when
// memory runs out. The caller owns the one reference.
IStream* CreateByteStream();

// The bytes written to a stream from CreateByteStream (its whole size, not
// only up to the position).
bool ByteStreamContents(IStream* stream, std::vector<uint8_t>* bytes);
