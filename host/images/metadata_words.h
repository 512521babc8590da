// Metadata in the words of messages.
#pragma once

#include <string>

#include "host/images/container_info.h"

// "colour profile, EXIF, XMP, text, IPTC, PNG colour chunks, other PNG
// chunks" for the kinds given.
std::string DescribeMetadataKinds(unsigned kinds);
