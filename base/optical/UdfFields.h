// Pieces the ISO 9660/Joliet and UDF image builders share: d-string text
// fields (ECMA-167: compression id, characters, used length in the last
// byte), the implementation use of the Logical Volume Integrity
// Descriptor, the ordinal-sorted name tree of directory entries, and the
// integer properties of DVD chapter markers.
#pragma once

#include <cstdint>

#include "base/containers/RBTree.h"
#include "base/formats/ParamMap.h"

// 16-bit form: bytes 1 .. n - 2 zeroed, then up to 15 (63) UTF-16 units,
// most significant byte first; byte 0 = 16 and byte n - 1 = 2 x units + 1.
// A null or empty text writes no id or length.
void SetDString32Unicode(uint8_t field[32], const char16_t* text);
void SetDString128Unicode(uint8_t field[128], const char16_t* text);
// With allowEightBit, text that ISO 8859-1 holds is written one byte a
// character (id 8, up to 30 bytes); other text as UTF-8, never cut inside
// a sequence. Without it, the 16-bit form.
void SetDString32(uint8_t field[32], bool allowEightBit, const char16_t* text);

// The 46-byte area: entity id (flags 0, "*Wendramoor", zero suffix), file
// and directory counts, then the revision as minimum read, minimum write
// and maximum write revision; little-endian.
void InitLvidImplementationUse(uint8_t area[46], uint16_t revision, uint32_t files, uint32_t directories);

// A name tree value: owned by its node, deleted through this destructor.
class LNameTreeValue {
 public:
  virtual ~LNameTreeValue() = default;
};

// Nodes are CheckedMalloc blocks whose key points at a NUL-terminated
// UTF-16 name and whose payload is an LNameTreeValue (or null). Names sort
// by code unit; equal names go right, keeping insertion order.
void InsertNameNode(LRBNode** root, LRBNode* node);
// Frees the subtree post-order: left, right, the value, the node.
void FreeNameTree(LRBNode** root, LRBNode* node);

// Stores value as decimal text under name; a null name does nothing.
void SetMarkerPropertyInt(LStringMap& markers, const char16_t* name, int64_t value);
