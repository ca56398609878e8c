// In-place updates of one item of an existing "lsdf" file, for caches that
// change single values without rewriting the file. Each step is ordered so
// that a crash leaves a readable file holding the old value, the new one,
// or no value for the item (which its owner rebuilds); only an overwrite of
// the same length can be torn, as the format has no checksum.
#pragma once

#include <cstdint>

// Replaces the root's child with the tag by {tag, type, n bytes}: in place
// when it has n bytes, otherwise it is marked deleted and the new item
// takes a deleted slot of exactly n bytes or is appended at the root's end
// (the trailer moves behind it and the root's length grows). False for null
// data, a missing file, or one that is not a sound lsdf file (left unchanged).
bool SdfUpdateItem(const char16_t* path, uint16_t tag, uint16_t type, const void* data, uint64_t n);

// Overwrites, inside the root's section with tagPath[0], the item with
// tagPath[1] when it has exactly n bytes. An item of that tag with another
// length is marked deleted and the result is false, so the owner rebuilds
// the entry; nothing is appended.
bool SdfUpdateNestedItem(const char16_t* path, const void* data, uint64_t n, const uint16_t tagPath[2]);
