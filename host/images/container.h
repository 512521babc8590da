// The container scan: what a file says of itself, read before any decoder
// sees it, so that an oversize claim is refused and a cut-off file is
// caught before the system's decoder allocates anything; after encoding the
// host reads its output the same way, to say truthfully which metadata
// reached it. The format is told by the signatures of the format table's
// rows, and each row's scan reads the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/images/container_info.h"

ContainerInfo ScanContainer(const uint8_t* data, size_t size);
