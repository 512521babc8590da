// --shard K/N as typed: share K of N of a run's inputs.
#pragma once

#include <cstdint>
#include <string>

// "K/N", whole numbers with 1 <= K <= N; false with why.
bool ParseShard(const std::string& text, uint32_t* index, uint32_t* count, std::string* why);
