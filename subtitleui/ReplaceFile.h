// Writing a file the user chose without ever cutting the old one: the new
// content goes to a new file beside it that is renamed over it only when
// every byte was written.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/File.h"

// False (the old file untouched) when the new file cannot be made, the
// writer fails or the rename fails.
bool ReplaceFileWith(const char16_t* path, const std::function<bool(LFileHandle)>& writer);
bool ReplaceFileWithBytes(const char16_t* path, const void* data, uint64_t size);
