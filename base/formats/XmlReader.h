// The forgiving XML reader: a whole UTF-16 text into an LXmlElement tree.
// It records the first error as "Ln l, Col c: ..." in the caller's buffer
// and parses on as far as it can; callers treat any error as a failed load.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "base/formats/XmlElement.h"

class LXmlReader {
 public:
  static constexpr int kNameUnits = 260;      // names keep at most 259 characters
  static constexpr int kErrorUnits = 260;     // the caller's error buffer
  static constexpr int kEntityUnits = 23;     // characters between '&' and ';'
  static constexpr uint64_t kMaxDepth = 256;  // nested elements
  static constexpr uint64_t kProgressStep = 512;

  char16_t* errorText;  // the caller's buffer of 260; empty while no error
  const char16_t* text;
  uint64_t position = 0;
  int32_t line = 1;
  int32_t column = 1;
  uint64_t depth = 0;
  bool stop = false;
  char16_t nameBuffer[kNameUnits] = {};
  LProgressSink* sink = nullptr;

  // Set up as the loaders do: the error buffer emptied, the whole text at
  // position 0, line 1, column 1. The sink (may be null) is asked to cancel
  // at most once every 512 characters.
  LXmlReader(const char16_t* input, char16_t* errorBuffer, LProgressSink* progress = nullptr);
  LXmlReader(const LXmlReader&) = delete;
  LXmlReader& operator=(const LXmlReader&) = delete;

  // Parses content into element until its end tag, the end of the text or a
  // stop, replacing the element's children. Called on the document node.
  void Parse(LXmlElement* element);
  // The next character with CR, LF, CR LF and LF CR folded to one '\n'; 0 at
  // the end of the text, where the position stays.
  char16_t ReadChar();
  // Writes "Ln %d, Col %d: " and the message (formatted with args) unless an
  // error was already recorded.
  void SetError(const char16_t* format, const LFormatArg* args);
  // One name into nameBuffer; returns the character that ended it.
  char16_t ReadName();
  // One attribute value (no length limit); returns the character that ended it.
  char16_t ReadAttributeValue(LStringW* value);
  // The entity reference after '&': its replacement into out (at most 2
  // characters and a NUL in practice), the empty text on error.
  void ReadEntity(char16_t* out);

 private:
  friend class LXmlElement;
  // Name and value reading share the quoting, terminator and entity rules.
  template <typename Store>
  char16_t ReadQuotable(Store store, bool markupWords);
  void FlushText(LXmlElement* element, LXmlElement*** tail);
  void ReadSpecialBody(LXmlElement* element);
  void ReadStartTag(LXmlElement* element, char16_t endChar);

  LStringW pending_;  // text of the element being read, shared down the recursion
  LStringW value_;    // the attribute value being read
};

// Removes the characters 1 to 31 from both ends of the text (the space stays).
void TrimXmlControlChars(LStringW* text);
