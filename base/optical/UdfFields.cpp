/*
 * Fills fixed-size descriptor fields for disc images, keeps directory names in a red-black tree,
 * and stores integers as marker text. The field writers work in place on the caller's bytes and
 * cut text that is too long. Tree nodes are linked in by InsertNameNode and released, with their
 * payloads, by FreeNameTree.
 */
#include "base/optical/UdfFields.h"

#include <cstdio>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/RedBlackTree.h"

namespace {

void SetDStringUnicode(uint8_t* field, int32_t size, const char16_t* text) {
  std::memset(field + 1, 0, size_t(size) - 2);
  if (!text || !text[0]) return;
  // Bytes 0 and size - 1 are reserved for id and length: 32 bytes leave room for 15 units, and
  // "AB" ends with length 5.
  const int32_t room = (size - 2) / 2;
  int32_t units = 0;
  for (; units < room && text[units]; ++units) {
    field[1 + 2 * units] = uint8_t(text[units] >> 8);
    field[2 + 2 * units] = uint8_t(text[units]);
  }
  field[0] = 16;
  field[size - 1] = uint8_t(2 * units + 1);
}

int CompareNames(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    // A name that is the start of another sorts first, as its NUL is the lowest unit.
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

}  // namespace

void SetDString32Unicode(uint8_t field[32], const char16_t* text) { SetDStringUnicode(field, 32, text); }

void SetDString128Unicode(uint8_t field[128], const char16_t* text) { SetDStringUnicode(field, 128, text); }

void SetDString32(uint8_t field[32], bool allowEightBit, const char16_t* text) {
  if (!text) {
    std::memset(field + 1, 0, 30);
    return;
  }
  if (!allowEightBit) {
    SetDString32Unicode(field, text);
    return;
  }
  uint8_t bytes[30];
  int32_t used = 0;
  bool latin1 = true;
  // Looks beyond the 30 characters that fit, so one wide character further on switches the whole
  // field to UTF-8.
  for (int32_t i = 0; text[i] && i < 259; ++i) latin1 = latin1 && text[i] <= 0xFF;
  if (latin1) {
    for (; text[used] && used < 30; ++used) bytes[used] = uint8_t(text[used]);
  } else {
    // UTF-8 (the narrow code page here), whole sequences only.
    for (int32_t i = 0; text[i];) {
      uint32_t c = text[i++];
      // Reading text[i] is within bounds even after the last unit, where it is the NUL. The pair
      // D83D DE00 gives 0x1F600, stored as F0 9F 98 80; an unpaired surrogate becomes U+FFFD.
      if (c >= 0xD800 && c < 0xDC00 && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
      else if (c >= 0xD800 && c < 0xE000)
        c = 0xFFFD;
      uint8_t seq[4];
      int32_t n = 0;
      if (c < 0x80) {
        seq[n++] = uint8_t(c);
      } else if (c < 0x800) {
        seq[n++] = uint8_t(0xC0 | (c >> 6));
        seq[n++] = uint8_t(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        seq[n++] = uint8_t(0xE0 | (c >> 12));
        seq[n++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        seq[n++] = uint8_t(0x80 | (c & 0x3F));
      } else {
        seq[n++] = uint8_t(0xF0 | (c >> 18));
        seq[n++] = uint8_t(0x80 | ((c >> 12) & 0x3F));
        seq[n++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        seq[n++] = uint8_t(0x80 | (c & 0x3F));
      }
      // Stops at the first sequence that does not fit, even if a later one would: with 29 bytes
      // used, a two-byte sequence ends the text.
      if (used + n > 30) break;
      std::memcpy(bytes + used, seq, size_t(n));
      used += n;
    }
  }
  std::memset(field + 1, 0, 30);
  if (used == 0) return;
  std::memcpy(field + 1, bytes, size_t(used));
  field[0] = 8;
  field[31] = uint8_t(used + 1);
}

void InitLvidImplementationUse(uint8_t area[46], uint16_t revision, uint32_t files, uint32_t directories) {
  // Only the entity id needs clearing; the counts at 32 and 36 and the revisions at 40, 42 and 44
  // fill the rest.
  std::memset(area, 0, 32);
  std::memcpy(area + 1, "*Wendramoor", 11);
  for (int i = 0; i < 4; ++i) {
    area[32 + i] = uint8_t(files >> (8 * i));
    area[36 + i] = uint8_t(directories >> (8 * i));
  }
  for (int k = 0; k < 3; ++k) {
    area[40 + 2 * k] = uint8_t(revision);
    area[41 + 2 * k] = uint8_t(revision >> 8);
  }
}

void InsertNameNode(LRBNode** root, LRBNode* node) {
  node->left = node->right = nullptr;
  node->parent = nullptr;
  node->colour = kRbRed;
  const auto* name = reinterpret_cast<const char16_t*>(node->key);
  LRBNode** slot = root;
  LRBNode* parent = nullptr;
  while (*slot) {
    parent = *slot;
    const auto* existing = reinterpret_cast<const char16_t*>(parent->key);
    // `slot` is the link itself, so an empty tree and a child position are filled by the same
    // store.
    slot = CompareNames(existing, name) > 0 ? &parent->left : &parent->right;
  }
  node->parent = parent;
  *slot = node;
  LRBTree::FixAfterInsert(root, node);
}

void FreeNameTree(LRBNode** root, LRBNode* node) {
  if (!node) return;
  FreeNameTree(root, node->left);
  FreeNameTree(root, node->right);
  // The key's text is not released here; a name allocated apart from its node stays with its
  // owner.
  delete static_cast<LNameTreeValue*>(node->payload);
  if (root && *root == node) *root = nullptr;
  CheckedFree(node);
}

void SetMarkerPropertyInt(LStringMap& markers, const char16_t* name, int64_t value) {
  if (!name) return;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  char16_t text[32] = {};
  // The longest value has 20 characters with its sign, so the zeroed array always leaves a
  // terminator.
  for (int i = 0; digits[i]; ++i) text[i] = char16_t(digits[i]);
  markers.Set(name, LStringMap::NewValue(text));
}
