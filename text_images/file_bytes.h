// Whole-file reads and writes for the loaders and writers of this folder: every parser then
// works on a bounded span, and a file that cannot be opened or read fails in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

bool ReadWholeFile(const char* fileName, std::vector<uint8_t>* out);
bool WriteWholeFile(const char* fileName, const void* data, size_t size);
