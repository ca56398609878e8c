// The parameter-string map: the in-memory form of URL-encoded key=value
// pairs joined by "&", in which clips, effects, transitions, keyframes and
// settings are stored. A red-black tree sorted by key (narrow keys by
// unsigned bytes, wide keys by UTF-16 code units), in a narrow variant
// (LParamMap) and a wide one (LParamMapW, called LStringMap by the controls).
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/text/Strings.h"

template <typename Ch>
class LBasicParamMap {
 public:
  using String = std::conditional_t<sizeof(Ch) == 1, LStringA, LStringW>;
  static constexpr bool kNarrow = sizeof(Ch) == 1;

  // One heap block per pair. key and *value are read-only to everyone but
  // the map: a parsed node keeps its texts inside its own block. Replace a
  // value with Set.
  struct Node {
    String key;
    String* value;  // owned; null only after a failed allocation
    uint8_t colour;  // 1 red, 0 black
    Node* left;
    Node* right;
    Node* parent;
  };

  Node* root = nullptr;

  LBasicParamMap() = default;
  LBasicParamMap(const LBasicParamMap& other);  // copies every pair
  LBasicParamMap(LBasicParamMap&& other) noexcept : root(other.root) { other.root = nullptr; }
  LBasicParamMap& operator=(const LBasicParamMap& other);  // Assign
  LBasicParamMap& operator=(LBasicParamMap&& other) noexcept;
  ~LBasicParamMap() { Clear(); }

  // Parsing adds the pairs of the text to the map (nothing is cleared or
  // replaced; a repeated key becomes a further node).
  void Parse(const char* text) requires kNarrow;            // decoded bytes
  void ParseUtf8ToWide(const char* text) requires(!kNarrow);  // decoded bytes read as UTF-8
  void ParseWide(const char16_t* text) requires(!kNarrow);   // escapes are single code units

  // Look-up. A repeated key resolves to its first occurrence (the pair
  // parsed or inserted first), whatever shape the re-balancing left.
  Node* FindNode(const Ch* key) const;
  // The value text (empty when the value has no buffer), or the default when
  // the key is missing or has no value.
  const Ch* Get(const Ch* key, const Ch* defaultText) const;
  const char* GetA(const char* key, const char* defaultText) const requires kNarrow {
    return Get(key, defaultText);
  }
  bool Has(const Ch* key) const;  // present with a value
  // Leading decimal integer of the value; the default when missing or empty.
  int64_t GetInt(const Ch* key, int64_t defaultValue) const;
  // The value read by ParseDoubleA/ParseDoubleW; the default when missing or
  // empty (a value that is not a number reads as 0).
  double GetDouble(const Ch* key, double defaultValue) const;
  // True when the value begins with "1"; the default when missing or empty.
  bool GetBool(const Ch* key, bool defaultValue) const;
  // Copies the value, or the default, into an array of 260: at most 259
  // characters and a NUL.
  void GetTextA(const char* key, const char* defaultText, char* out) const requires kNarrow;
  void GetTextW(const char16_t* key, const char16_t* defaultText, char16_t* out) const
      requires(!kNarrow);
  // The UTF-8 value converted into 260 UTF-16 units, or the wide default.
  void GetTextUtf8AsWide(const char* key, const char16_t* defaultText, char16_t* out) const
      requires kNarrow;
  void GetStringA(const char* key, const char* defaultText, LStringA* out) const requires kNarrow;

  // Setting. Set replaces the value of the key's first occurrence (freeing
  // the old one) or inserts a new node; the map takes the value, which must
  // come from NewValue (null stores a node without value). Nothing happens
  // for a null key. A failed node allocation is reported and the value freed.
  void Set(const Ch* key, String* value);
  static String* NewValue(const Ch* text);  // null (reported) on failure
  void SetString(const Ch* key, const Ch* text);
  void SetInt(const Ch* key, int32_t value);
  void SetInt64(const Ch* key, int64_t value);
  // Six decimals, "." and "-"; the general form for non-finite values.
  void SetDouble(const Ch* key, double value);
  // Erases the first occurrence; false when the key is missing.
  bool Remove(const Ch* key);

  // Whole-map operations.
  void Assign(const LBasicParamMap& other);  // clear, then copy every pair
  void Clear();
  // Replaces the target by key=value pairs in key order joined by "&", keys
  // and values percent-encoded as UTF-8, and terminates it.
  void WriteText(LStringA* target) const;
  // Walks both maps in key order comparing only the values (a missing or
  // empty value counts as empty); true when all agree and both end together.
  static bool ValuesEqual(const LBasicParamMap& a, const LBasicParamMap& b);
  static uint64_t CountNodes(const Node* node);

  // The tree.
  Node* FirstNode() const;
  static Node* NextNode(const Node* node);
  // Links a prepared node by key order (equal keys to the right) and
  // re-balances.
  void InsertNode(Node* node);
  void FixAfterInsert(Node* node);
  // Unlinks one node, re-balances and frees it with its value. Null: nothing.
  void EraseNode(Node* node);
  void FixAfterErase(Node* child, Node* parent);
  static void FreeSubtree(Node* node);
  // -1, 0 or 1 as the node's key sorts before, equal to or after the text
  // (a null text compares as empty).
  static int CompareKey(const Node* node, const Ch* text, uint64_t textLength);
  static int CompareKeyA(const Node* node, const char* text) requires kNarrow;

  // A node holding copies of the key and value texts (null on failure,
  // reported); the value may be null for a node without value record.
  static Node* NewNode(const Ch* key, uint64_t keyLength, const Ch* value, uint64_t valueLength);

 private:
  Node* FindNode(const Ch* key, uint64_t keyLength) const;
};

using LParamMap = LBasicParamMap<char>;
using LParamMapW = LBasicParamMap<char16_t>;
using LStringMap = LParamMapW;

extern template class LBasicParamMap<char>;
extern template class LBasicParamMap<char16_t>;
