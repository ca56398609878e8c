// Decoding Base64 text (RFC 4648 alphabet) that may carry "=" padding, line
// breaks or other stray characters: everything outside the alphabet is
// skipped, and decoding ends at a zero byte or after length characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Replaces out with the decoded bytes; a trailing group of fewer than two
// characters yields nothing.
void DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out);
