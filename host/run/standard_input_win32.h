// Standard input read whole as one image's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False with why in words when standard input cannot be read, is a folder,
// begins as no image qrlhost reads does (said from its first bytes, before
// the rest is read), or is larger than a file qrlhost reads may be (4 GB):
// reading stops there.
bool ReadImageFromStandardInput(std::vector<uint8_t>* bytes, std::string* why);
