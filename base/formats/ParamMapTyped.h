// Typed reads and the serialisation of parameter maps that the controls and
// the track records use, kept apart from the widely included map header.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"

// The "dsgtf" value (the flag word of a track clip's parameter record) as an
// unsigned 32-bit number: saturating at 0xFFFFFFFF; 0 for a "-", no digits
// or a missing key.
uint32_t GetDsgtfFlags(const LParamMap& map);

// The value slot of the key: the existing one, or that of a new node (a copy
// of the key, no value yet) linked at its sorted place. Null when the node
// cannot be allocated (reported). A null key counts as empty.
LParamMap::String** GetOrInsert(LParamMap& map, const char* key);

// Replaces the target by every pair in key order as key=value joined by "&",
// both percent-encoded as UTF-8 (AppendUrlEncoded), and terminates it.
void Serialize(const LParamMapW& map, LStringA* out);

// Appends the wide text as percent-encoded UTF-8: letters, digits and
// "-._~!" stay, every other byte becomes "%" and two upper-case hex digits;
// a surrogate without its partner is written as U+FFFD. The target grows
// (no NUL written); what finds no room is dropped.
void AppendUrlEncoded(LStringA* target, const char16_t* text);
