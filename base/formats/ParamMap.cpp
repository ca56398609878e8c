/*
 * Holds key and value texts in a red-black tree ordered by key, for narrow and wide characters,
 * and converts between that tree and URL-encoded "key=value&key=value" text. The parsers decode
 * each pair into reusable work strings, copy it into a node of its own and insert it, so a
 * repeated key gives several nodes in order of occurrence. Look-ups, Set and Remove act on the
 * first of them. The typed getters and setters are conversions around Get and SetString. A node
 * and its parsed texts share one memory block, while a value given by Set has a separate block,
 * and replacing or freeing must tell the two apart.
 */
#include "base/formats/ParamMap.h"

#include <cstring>
#include <new>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMapTyped.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "base/containers/RedBlackTree.h"
#include "base/text/TextCompare.h"
#include "base/text/UrlDecode.h"

namespace {

// Room each parse starts its two work strings with.
constexpr uint64_t kWorkRoom = 8192;
constexpr uint64_t kTextArray = 260;

template <typename Ch>
int CompareTexts(const Ch* a, uint64_t aLength, const Ch* b, uint64_t bLength) {
  // Keys are short words that mostly differ early: a plain loop beats a call.
  using U = std::make_unsigned_t<Ch>;
  // The common part decides first, compared as unsigned units so that a byte such as 0xC3 sorts
  // after 'z' even where char is signed. If it is equal the shorter text comes first: "ab" before
  // "abc".
  uint64_t n = aLength < bLength ? aLength : bLength;
  for (uint64_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<U>(a[i]) < static_cast<U>(b[i]) ? -1 : 1;
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

// A string whose text lies in a block it does not own.
template <typename String, typename Ch>
void PointStringAt(String* s, Ch* text, uint64_t length) {
  // The string becomes a mere view, so its destructor must not run and it must not outlive the
  // block. The capacity counts the terminator that the caller has written behind the text.
  s->data = text;
  s->length = length;
  s->capacity = length + 1;
}

// Gives a work string room before the builder appends, as the parsers do.
template <typename String>
void PrepareWork(String* work) {
  // Only a string without a buffer is given one here; otherwise the existing buffer is kept and
  // just emptied for the next pair.
  if (work->capacity == 0) work->Reserve(kTextArray);
  work->Clear();
}

}  // namespace

// Block layout: the node, then the value record parsed with it, then the
// key's text and the value's text. A value given later by Set lives in its
// own block and is the only part freed on its own.
namespace {

template <typename Map>
struct LNodeLayout {
  using Node = typename Map::Node;
  using String = typename Map::String;
  // Rounds the node size up to the alignment of String, which must be a power of two: a size of 20
  // with alignment 8 gives (20 + 7) & ~7 = 24.
  static constexpr size_t kValueOffset = (sizeof(Node) + alignof(String) - 1) & ~(alignof(String) - 1);
  static constexpr size_t kTextOffset = kValueOffset + sizeof(String);
  static String* InlineValue(Node* node) {
    return reinterpret_cast<String*>(reinterpret_cast<char*>(node) + kValueOffset);
  }
};

template <typename String>
void DeleteValue(String* value) {
  // The string was built by placement new in memory from CheckedMalloc, so it is destroyed and
  // freed in two steps; a plain delete would not match. Values handed to Set must be made the same
  // way, as NewValue does.
  value->~String();
  CheckedFree(value);
}

template <typename Map>
void FreeNode(typename Map::Node* node) {
  // The address alone tells who owns the value: the inline one goes with the node's block, and
  // freeing it separately would hand the allocator a pointer into the middle of that block.
  if (node->value && node->value != LNodeLayout<Map>::InlineValue(node)) DeleteValue(node->value);
  CheckedFree(node);  // key, inline value and texts share the block
}

}  // namespace

template <typename Ch>
typename LBasicParamMap<Ch>::Node* LBasicParamMap<Ch>::NewNode(const Ch* key, uint64_t keyLength,
                                                               const Ch* value,
                                                               uint64_t valueLength) {
  using Layout = LNodeLayout<LBasicParamMap>;
  // A null value differs from an empty one. Key "ab" with no value needs 3 characters, with an
  // empty value 4, because the value's terminator is stored too.
  uint64_t chars = keyLength + 1 + (value ? valueLength + 1 : 0);
  void* block = CheckedMalloc(Layout::kTextOffset + chars * sizeof(Ch));
  if (!block) return nullptr;
  Node* node = new (block) Node{};
  // The inline string is constructed even when there is no value, but node->value points to it
  // only when one was given.
  String* inlineValue = new (Layout::InlineValue(node)) String();
  Ch* text = reinterpret_cast<Ch*>(static_cast<char*>(block) + Layout::kTextOffset);
  // The length test keeps memcpy from being called with a null pointer, which an empty key or
  // value may have.
  if (keyLength) std::memcpy(text, key, keyLength * sizeof(Ch));
  text[keyLength] = 0;
  PointStringAt(&node->key, text, keyLength);
  node->value = nullptr;
  if (value) {
    Ch* valueText = text + keyLength + 1;
    if (valueLength) std::memcpy(valueText, value, valueLength * sizeof(Ch));
    valueText[valueLength] = 0;
    PointStringAt(inlineValue, valueText, valueLength);
    node->value = inlineValue;
  }
  return node;
}

template <typename Ch>
typename LBasicParamMap<Ch>::String* LBasicParamMap<Ch>::NewValue(const Ch* text) {
  void* block = CheckedMalloc(sizeof(String));
  if (!block) return nullptr;
  // A null text is stored as an empty value, so Has is true for the key afterwards. The temporary
  // string lives until the constructor has finished.
  return new (block) String(text ? text : String().c_str());
}

// Copy, move, assignment

template <typename Ch>
LBasicParamMap<Ch>::LBasicParamMap(const LBasicParamMap& other) {
  Assign(other);
}

template <typename Ch>
LBasicParamMap<Ch>& LBasicParamMap<Ch>::operator=(const LBasicParamMap& other) {
  Assign(other);
  return *this;
}

template <typename Ch>
LBasicParamMap<Ch>& LBasicParamMap<Ch>::operator=(LBasicParamMap&& other) noexcept {
  // Without this test a self-move would free the tree and then take over the dangling root.
  if (this != &other) {
    Clear();
    root = other.root;
    // The source must let go of the nodes, or both maps would free them.
    other.root = nullptr;
  }
  return *this;
}

template <typename Ch>
void LBasicParamMap<Ch>::Assign(const LBasicParamMap& other) {
  // Clearing first would destroy the source if a map were assigned to itself.
  if (this == &other) return;
  Clear();
  // In key order, so repeated keys keep their order of occurrence.
  for (Node* n = other.FirstNode(); n; n = NextNode(n)) {
    const String* v = n->value;
    // A missing value stays missing in the copy. A value that Set had put in its own block becomes
    // inline here, as each copied node is built in one piece.
    Node* copy = NewNode(n->key.data, n->key.length, v ? v->c_str() : nullptr,
                         v && v->data ? v->length : 0);
    // A node that cannot be allocated is left out and the copying goes on with the next one.
    if (copy) InsertNode(copy);
  }
}

template <typename Ch>
void LBasicParamMap<Ch>::Clear() {
  FreeSubtree(root);
  root = nullptr;
}

// The tree

namespace {

template <typename String>
inline uint64_t KeyLength(const String& key) {
  return key.data ? key.length : 0;
}

}  // namespace

template <typename Ch>
int LBasicParamMap<Ch>::CompareKey(const Node* node, const Ch* text, uint64_t textLength) {
  // A missing text compares as the empty one (length 0: never read).
  return CompareTexts<Ch>(node->key.data, KeyLength(node->key), text, text ? textLength : 0);
}

template <typename Ch>
int LBasicParamMap<Ch>::CompareKeyA(const Node* node, const char* text) requires kNarrow {
  return CompareKey(node, text, TextLength(text));
}

template <typename Ch>
void LBasicParamMap<Ch>::InsertNode(Node* node) {
  const Ch* key = node->key.data;
  uint64_t keyLength = KeyLength(node->key);
  RbInsert(&root, node, [&](Node* existing) {
    // The comparison is strict so that a new node goes behind existing nodes with an equal key.
    // With >= a later duplicate would come before the earlier one, and FindNode would return the
    // wrong occurrence.
    return CompareTexts<Ch>(existing->key.data, KeyLength(existing->key), key, keyLength) > 0;
  });
}

template <typename Ch>
void LBasicParamMap<Ch>::FixAfterInsert(Node* node) {
  RbFixAfterInsert(&root, node);
}

template <typename Ch>
void LBasicParamMap<Ch>::EraseNode(Node* node) {
  if (!node) return;
  // Unlinking comes before freeing because the tree links lie in the block that is about to be
  // released.
  RbUnlink(&root, node);
  FreeNode<LBasicParamMap>(node);
}

template <typename Ch>
void LBasicParamMap<Ch>::FixAfterErase(Node* child, Node* parent) {
  RbFixAfterErase(&root, child, parent);
}

template <typename Ch>
void LBasicParamMap<Ch>::FreeSubtree(Node* node) {
  RbFreeSubtree(node, [](Node* n) { FreeNode<LBasicParamMap>(n); });
}

template <typename Ch>
typename LBasicParamMap<Ch>::Node* LBasicParamMap<Ch>::FirstNode() const {
  return RbFirst(root);
}

template <typename Ch>
typename LBasicParamMap<Ch>::Node* LBasicParamMap<Ch>::NextNode(const Node* node) {
  return RbNext(const_cast<Node*>(node));
}

template <typename Ch>
uint64_t LBasicParamMap<Ch>::CountNodes(const Node* node) {
  // The recursion goes only as deep as the tree is high, which the balancing keeps logarithmic in
  // the number of nodes.
  return node ? 1 + CountNodes(node->left) + CountNodes(node->right) : 0;
}

// Look-up

template <typename Ch>
typename LBasicParamMap<Ch>::Node* LBasicParamMap<Ch>::FindNode(const Ch* key,
                                                                uint64_t keyLength) const {
  // Equal keys sit in insertion order in the walk, so the leftmost equal
  // node is the first occurrence.
  Node* found = nullptr;
  for (Node* n = root; n;) {
    int c = CompareKey(n, key, keyLength);
    if (c > 0) {
      n = n->left;
    } else if (c < 0) {
      n = n->right;
    } else {
      // A match does not end the search, since balancing may have put a later duplicate on top.
      // With three equal keys the second can be the root: it is noted, the walk goes left, finds
      // the first, and returns that one.
      found = n;
      n = n->left;
    }
  }
  return found;
}

template <typename Ch>
typename LBasicParamMap<Ch>::Node* LBasicParamMap<Ch>::FindNode(const Ch* key) const {
  return FindNode(key, TextLength(key));
}

template <typename Ch>
const Ch* LBasicParamMap<Ch>::Get(const Ch* key, const Ch* defaultText) const {
  Node* n = FindNode(key);
  // The result points into the map and is valid only until that value is replaced or its node goes
  // away. An empty value is returned as empty text; the default is for a missing key or a key
  // without a value.
  return n && n->value ? n->value->c_str() : defaultText;
}

template <typename Ch>
bool LBasicParamMap<Ch>::Has(const Ch* key) const {
  Node* n = FindNode(key);
  return n && n->value;
}

template <typename Ch>
int64_t LBasicParamMap<Ch>::GetInt(const Ch* key, int64_t defaultValue) const {
  const Ch* text = Get(key, nullptr);
  // Unlike in Get, an empty value counts as missing here, so "n=" gives the default and not a
  // converted empty text.
  if (!text || !*text) return defaultValue;
  if constexpr (kNarrow)
    return StrToInt64A(text);
  else
    return StrToInt64W(text);
}

template <typename Ch>
double LBasicParamMap<Ch>::GetDouble(const Ch* key, double defaultValue) const {
  const Ch* text = Get(key, nullptr);
  if (!text || !*text) return defaultValue;
  // The preset gives a defined result even if the parser should write nothing.
  double value = 0.0;
  if constexpr (kNarrow)
    ParseDoubleA(text, &value);
  else
    ParseDoubleW(text, &value);
  return value;
}

template <typename Ch>
bool LBasicParamMap<Ch>::GetBool(const Ch* key, bool defaultValue) const {
  const Ch* text = Get(key, nullptr);
  if (!text || !*text) return defaultValue;
  // Only the first character counts: "1" and "10" are true, while "0", "true" and " 1" are false.
  return text[0] == '1';
}

namespace {

template <typename Ch>
void CopyBounded(Ch* out, const Ch* text) {
  // The target must have room for 260 characters: at most 259 are copied, then the NUL. A null
  // text gives an empty result.
  uint64_t n = 0;
  if (text)
    for (; n < kTextArray - 1 && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

}  // namespace

template <typename Ch>
void LBasicParamMap<Ch>::GetTextA(const char* key, const char* defaultText, char* out) const
    requires kNarrow {
  CopyBounded(out, Get(key, defaultText));
}

template <typename Ch>
void LBasicParamMap<Ch>::GetTextW(const char16_t* key, const char16_t* defaultText,
                                  char16_t* out) const requires(!kNarrow) {
  CopyBounded(out, Get(key, defaultText));
}

template <typename Ch>
void LBasicParamMap<Ch>::GetTextUtf8AsWide(const char* key, const char16_t* defaultText,
                                           char16_t* out) const requires kNarrow {
  // Asking with a null default keeps the cases apart: a stored text needs conversion from UTF-8,
  // while the caller's default is wide already and is only copied.
  const char* text = Get(key, nullptr);
  if (text)
    Utf8ToWideN(out, text, static_cast<int>(kTextArray));
  else
    CopyBounded(out, defaultText);
}

template <typename Ch>
void LBasicParamMap<Ch>::GetStringA(const char* key, const char* defaultText,
                                    LStringA* out) const requires kNarrow {
  const char* text = Get(key, defaultText);
  out->Assign(text ? text : "");
}

// Setting

template <typename Ch>
void LBasicParamMap<Ch>::Set(const Ch* key, String* value) {
  // Set owns the value from the call on, whatever the outcome, so it is freed on the paths that
  // cannot store it. A null value is allowed and leaves a key without a value.
  if (!key) {
    if (value) DeleteValue(value);
    return;
  }
  uint64_t keyLength = TextLength(key);
  if (Node* n = FindNode(key, keyLength)) {
    // The new value must not be the one already stored, which is freed here. A replaced inline
    // value is merely no longer pointed to; its memory stays in use until the node is freed.
    if (n->value && n->value != LNodeLayout<LBasicParamMap>::InlineValue(n)) DeleteValue(n->value);
    n->value = value;
    return;
  }
  // The node is made without a value because the caller's string is attached by pointer, not
  // copied into the block.
  Node* node = NewNode(key, keyLength, nullptr, 0);
  if (!node) {
    if (value) DeleteValue(value);
    return;
  }
  node->value = value;
  InsertNode(node);
}

template <typename Ch>
void LBasicParamMap<Ch>::SetString(const Ch* key, const Ch* text) {
  if (!key) return;
  Set(key, NewValue(text));
}

namespace {

template <typename Ch>
uint64_t FormatInteger(Ch (&text)[kTextArray], int64_t value) {
  // Both branches write into the caller's array. The longest result, "-9223372036854775808", has
  // 20 characters, far below the 260 available.
  if constexpr (sizeof(Ch) == 1) {
    LFixedStringA target(text, kTextArray);
    FormatStringA(&target, "%lld", FormatArgs(value).data());
    target.Terminate();
    return target.length;
  } else {
    LFixedStringW target(text, kTextArray);
    FormatString(&target, u"%lld", FormatArgs(value).data());
    target.Terminate();
    return target.length;
  }
}

}  // namespace

template <typename Ch>
void LBasicParamMap<Ch>::SetInt(const Ch* key, int32_t value) {
  // Widening keeps the sign, so the "%lld" format fits both integer setters.
  SetInt64(key, value);
}

template <typename Ch>
void LBasicParamMap<Ch>::SetInt64(const Ch* key, int64_t value) {
  if (!key) return;
  Ch text[kTextArray];
  FormatInteger(text, value);
  SetString(key, text);
}

template <typename Ch>
void LBasicParamMap<Ch>::SetDouble(const Ch* key, double value) {
  if (!key) return;
  Ch text[kTextArray];
  if constexpr (kNarrow) {
    // The fixed form with six decimals is tried first; when it reports failure, the other
    // conversion fills the array instead.
    if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
  } else {
    if (!DoubleToFixedW(text, value, 6)) DoubleToTextW(text, value, 6);
  }
  SetString(key, text);
}

template <typename Ch>
bool LBasicParamMap<Ch>::Remove(const Ch* key) {
  Node* n = FindNode(key);
  if (!n) return false;
  // Only the first occurrence goes: after removing "a" from "a=1&a=2", Get returns "2". Removing
  // every occurrence takes repeated calls until false.
  EraseNode(n);
  return true;
}

// Writing and comparing

template <typename Ch>
void LBasicParamMap<Ch>::WriteText(LStringA* target) const {
  target->Reserve(kTextArray);
  target->Clear();
  bool first = true;
  // The output follows key order, not the order of parsing: "b=2&a=1" is written as "a=1&b=2".
  // Pairs with the same key keep their order.
  for (Node* n = FirstNode(); n; n = NextNode(n)) {
    if (!first) target->AppendChar('&');
    first = false;
    const Ch* value = n->value ? n->value->c_str() : nullptr;
    if constexpr (kNarrow) {
      UrlEncodeAppendA(target, n->key.c_str());
      target->AppendChar('=');
      // A missing value and an empty one both give "key=", so that difference does not survive
      // writing and parsing again.
      if (value) UrlEncodeAppendA(target, value);
    } else {
      AppendUrlEncoded(target, n->key.c_str());
      target->AppendChar('=');
      if (value) AppendUrlEncoded(target, value);
    }
  }
  target->Terminate();
}

template <typename Ch>
bool LBasicParamMap<Ch>::ValuesEqual(const LBasicParamMap& a, const LBasicParamMap& b) {
  Node* x = a.FirstNode();
  Node* y = b.FirstNode();
  // The maps are walked side by side in key order and only the values are compared: "a=1" and
  // "b=1" count as equal. Missing and empty values are equal too, both having length 0.
  for (; x && y; x = NextNode(x), y = NextNode(y)) {
    const String* u = x->value;
    const String* v = y->value;
    uint64_t uLength = u && u->data ? u->length : 0;
    uint64_t vLength = v && v->data ? v->length : 0;
    if (uLength != vLength) return false;
    if (uLength && std::memcmp(u->data, v->data, uLength * sizeof(Ch)) != 0) return false;
  }
  // Both walks must end together; if one map has pairs left over, the maps differ.
  return !x && !y;
}

// Parsing

namespace {

template <typename String>
struct LWorkPair {
  String key;
  String value;
  bool busy = false;
};

// The two work strings of one parse (room for 8192 characters each). They
// are kept per thread between parses, so that a record does not pay for two
// fresh buffers; a parse that grew them gives the extra memory back.
template <typename String>
class LParseWork {
 public:
  LParseWork() {
    thread_local LWorkPair<String> cached;
    // A parse started while another with the same string type runs on this thread, for instance
    // from its store callback, gets its own pair; sharing would overwrite the outer parse's key
    // and value.
    pair_ = cached.busy ? &own_ : &cached;
    pair_->busy = true;
    if (pair_->key.capacity < kWorkRoom) pair_->key.Reserve(kWorkRoom);
    if (pair_->value.capacity < kWorkRoom) pair_->value.Reserve(kWorkRoom);
  }
  ~LParseWork() {
    // A string that grew beyond 8192 characters is dropped whole, and the next parse reserves the
    // normal room again. Otherwise one huge value would occupy memory for as long as the thread
    // lives.
    if (pair_->key.capacity > kWorkRoom) pair_->key = String();
    if (pair_->value.capacity > kWorkRoom) pair_->value = String();
    pair_->busy = false;
  }
  // A copy could point at the other object's own pair, and its destructor would clear the busy
  // mark while the original is still parsing.
  LParseWork(const LParseWork&) = delete;
  LParseWork& operator=(const LParseWork&) = delete;

  String& key() { return pair_->key; }
  String& value() { return pair_->value; }

 private:
  LWorkPair<String> own_;
  LWorkPair<String>* pair_;
};

// The grammar shared by the three parsers: pairs split at "&", the key up to
// "=", "&" or the NUL, one "=" skipped, the value up to "&" or the NUL, one
// "&" skipped; pairs whose key decodes to nothing are ignored. store(key,
// value) receives each pair in the work strings.
template <typename Ch, typename String, typename Store>
void ParsePairs(const Ch* text, uint64_t (*decodeKey)(String*, const Ch*),
                uint64_t (*decodeValue)(String*, const Ch*), Store store) {
  if (!text) return;
  LParseWork<String> work;
  String& key = work.key();
  String& value = work.value();
  const Ch* p = text;
  // Each round makes progress, because the key decoder stops only at "=", "&" or the NUL. In
  // "a=1&&=x&b" the empty pair and "=x" are passed over, and what is stored is "a" with "1" and
  // "b" with an empty value.
  while (*p) {
    PrepareWork(&key);
    p += decodeKey(&key, p);
    // The value is emptied even when no "=" follows, or a bare key would inherit the value of the
    // pair before it.
    PrepareWork(&value);
    // The added 1 is the "=" itself. Further ones belong to the value: "a=b=c" gives the value
    // "b=c".
    if (*p == '=') p += 1 + decodeValue(&value, p + 1);
    if (*p == '&') ++p;
    if (key.length) store(key, value);
  }
}

}  // namespace

template <typename Ch>
void LBasicParamMap<Ch>::Parse(const char* text) requires kNarrow {
  // Nothing is cleared first, so the pairs are added to what the map holds, and a key already
  // present gets another node behind the old one. A pair whose node cannot be allocated is
  // skipped.
  ParsePairs(text, &UrlDecodeKey, &UrlDecodeValue, [this](LStringA& key, LStringA& value) {
    if (Node* node = NewNode(key.data, key.length, value.c_str(), value.data ? value.length : 0))
      InsertNode(node);
  });
}

template <typename Ch>
void LBasicParamMap<Ch>::ParseWide(const char16_t* text) requires(!kNarrow) {
  ParsePairs(text, &UrlDecodeKeyW, &UrlDecodeValueW, [this](LStringW& key, LStringW& value) {
    // The node copies both texts by length, so the work strings can be reused for the next pair at
    // once.
    if (Node* node = NewNode(key.data, key.length, value.c_str(), value.data ? value.length : 0))
      InsertNode(node);
  });
}

namespace {

// UTF-8 work text to UTF-16 in a wide work string; invalid sequences become
// the replacement character. False when out of memory.
bool Utf8WorkToWide(LStringA* narrow, LStringW* wide) {
  // The converter reads up to a NUL, which the decoders' output is not assumed to have yet.
  narrow->Terminate();
  wide->Clear();
  if (!narrow->data || narrow->length == 0) return true;
  // UTF-16 never needs more units than UTF-8 has bytes: a three-byte character becomes one unit, a
  // four-byte one two. The byte length plus the terminator is therefore enough room.
  if (!wide->Reserve(narrow->length + 1)) return false;
  Utf8ToWideN(wide->data, narrow->data, static_cast<int>(narrow->length + 1));
  // The length is measured again because it usually shrinks with non-ASCII text: "é" has two bytes
  // but one unit.
  wide->length = StrLenW(wide->data);
  return true;
}

}  // namespace

template <typename Ch>
void LBasicParamMap<Ch>::ParseUtf8ToWide(const char* text) requires(!kNarrow) {
  // The wide pair is taken once for the whole parse. ParsePairs holds a narrow pair meanwhile,
  // which has a separate per-thread cache because its string type differs.
  LParseWork<LStringW> wide;
  ParsePairs(text, &UrlDecodeKey, &UrlDecodeValue, [this, &wide](LStringA& key, LStringA& value) {
    LStringW& wideKey = wide.key();
    LStringW& wideValue = wide.value();
    if (!Utf8WorkToWide(&key, &wideKey) || !Utf8WorkToWide(&value, &wideValue)) return;
    // ParsePairs tested only the narrow length; a key that starts with a NUL byte measures zero
    // after conversion and is ignored as well.
    if (wideKey.length == 0) return;
    if (Node* node = NewNode(wideKey.data, wideKey.length, wideValue.c_str(),
                             wideValue.data ? wideValue.length : 0))
      InsertNode(node);
  });
}

// The templates are defined in this source file, so these two instantiations provide the code for
// other users. Members with a requires clause exist only in the variant that satisfies it.
template class LBasicParamMap<char>;
template class LBasicParamMap<char16_t>;
