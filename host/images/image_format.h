// The image formats the host knows of, as one list: what the container scan
// finds a file to be, and what an output is written as. What the host knows
// of each is its row in host/images/format_table.h.
#pragma once

// kUnknown: bytes that begin with no known format's signature.
enum class ImageFormat { kUnknown, kPng, kJpeg, kBmp, kTiff, kGif, kWebp, kAvif, kHeif };

// The format a container scan found a file to be, and the format an output
// is written in: the same list, named for the side that uses it.
using Container = ImageFormat;
using OutputFormat = ImageFormat;
