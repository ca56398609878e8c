/*
 * Looks up values in a narrow parameter map and turns wide text into percent-encoded UTF-8 at the
 * end of a string buffer. The encoder reserves for the worst case once and then writes through a
 * raw pointer, so the string's length is only brought up to date after the last character.
 */
#include "base/formats/ParamMapTyped.h"

#include <cstring>
#include <initializer_list>

#include "base/text/UnsignedParse.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Indexed directly by character code, so a code must be below 128 before it is looked up here.
struct LKeepTable {
  bool keep[128] = {};
  constexpr LKeepTable() {
    for (int c = 'a'; c <= 'z'; ++c) keep[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) keep[c] = true;
    for (int c = '0'; c <= '9'; ++c) keep[c] = true;
    for (char c : {'-', '.', '_', '~', '!'}) keep[static_cast<int>(c)] = true;
  }
};
constexpr LKeepTable kKeep;

inline char* PutByte(char* out, unsigned byte) {
  out[0] = '%';
  out[1] = kHex[byte >> 4];
  out[2] = kHex[byte & 15];
  return out + 3;
}

}  // namespace

uint32_t GetDsgtfFlags(const LParamMap& map) { return ParseUInt32A(map.Get("dsgtf", nullptr)); }

LParamMap::String** GetOrInsert(LParamMap& map, const char* key) {
  if (!key) key = "";
  // The slot lies inside the node, so it is usable only as long as that node stays in the map.
  // With a repeated key it is the first occurrence's slot.
  if (LParamMap::Node* node = map.FindNode(key)) return &node->value;
  LParamMap::Node* node = LParamMap::NewNode(key, std::strlen(key), nullptr, 0);
  if (!node) return nullptr;
  map.InsertNode(node);
  return &node->value;
}

void AppendUrlEncoded(LStringA* target, const char16_t* text) {
  if (!text) return;
  uint64_t n = StrLenW(text);
  if (!n) return;
  // One unit never takes more than 9 bytes ("%XX" for each of 3 UTF-8
  // bytes; a pair of units takes 12), so room is made once.
  uint64_t needed = target->length + 9 * n + 1;
  if (target->capacity < needed) {
    uint64_t grown = target->capacity * 2 > needed ? target->capacity * 2 : needed;
    // Leaving here drops the whole text rather than part of it, because nothing has been written
    // yet.
    if (needed > kBuilderCapacityLimit || !target->Reserve(grown)) return;
  }
  char* out = target->data + target->length;
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c < 128) {
      if (kKeep.keep[c])
        *out++ = static_cast<char>(c);
      else
        out = PutByte(out, c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
        // %F0%9F%98%80. The extra step of i keeps the low half from being encoded again.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x800) {
      out = PutByte(out, 0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      out = PutByte(out, 0xE0 | (c >> 12));
      out = PutByte(out, 0x80 | ((c >> 6) & 0x3F));
    } else {
      out = PutByte(out, 0xF0 | (c >> 18));
      out = PutByte(out, 0x80 | ((c >> 12) & 0x3F));
      out = PutByte(out, 0x80 | ((c >> 6) & 0x3F));
    }
    // The last continuation byte is common to the two-, three- and four-byte forms: U+00E9 puts
    // out %C3 above and %A9 here.
    out = PutByte(out, 0x80 | (c & 0x3F));
  }
  target->length = static_cast<uint64_t>(out - target->data);
}

void Serialize(const LParamMapW& map, LStringA* out) { map.WriteText(out); }
