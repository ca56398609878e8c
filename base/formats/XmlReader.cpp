/*
 * Parses UTF-16 text into an element tree by recursive descent. Parse collects text and builds a
 * child node at each named '<'; the child's constructor reads its attributes through ReadStartTag,
 * which calls Parse again for the content, or reads a '!' body through ReadSpecialBody. All levels
 * share one position, nameBuffer, pending_ and value_, so text and names must be stored in nodes
 * before going deeper. Only the first error is kept; stop makes the open levels unwind.
 */
#include "base/formats/XmlReader.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/text/TextCompare.h"

namespace {

constexpr char16_t kAmpersandMessage[] =
    u"Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the "
    u"'&' with '&amp;' or add a ';' at the end of the control string.";
constexpr char16_t kEndOfTextMessage[] =
    u"(EOF) Element <%s> should be terminated with </%s>. Check you have terminated your element "
    u"properly.";
constexpr char16_t kOutOfMemory[] = u"Out of memory.";

inline bool IsControl(char16_t c) { return c >= 1 && c <= 31; }

// CR is not listed because ReadChar has already turned it into '\n'.
inline bool EndsUnquoted(char16_t c) {
  return c == 0 || c == '\t' || c == '\n' || c == ' ' || c == '/' || c == '=' || c == '>';
}

bool EndsWith(const LStringW& s, const char16_t* tail, uint64_t n) {
  if (!s.data || s.length < n) return false;
  for (uint64_t i = 0; i < n; ++i)
    if (s.data[s.length - n + i] != tail[i]) return false;
  return true;
}

// A text node holding units [begin, begin + n) appended at *tail.
void AppendTextNode(LXmlElement*** tail, const char16_t* begin, uint64_t n, bool preserve) {
  // tail is passed by address so that the caller's end of the list moves on to the new node. On
  // failure it stays where it was and the list remains valid.
  void* block = CheckedMalloc(sizeof(LXmlElement));
  if (!block) return;
  auto* node = new (block) LXmlElement();
  node->preserveWhitespace = preserve;
  node->text = CopyXmlText(begin, n);
  if (!node->text) {
    DestroyXmlElement(node);
    return;
  }
  **tail = node;
  *tail = &node->next;
}

}  // namespace

void TrimXmlControlChars(LStringW* text) {
  if (!text->data) return;
  uint64_t begin = 0, end = text->length;
  while (begin < end && IsControl(text->data[begin])) ++begin;
  while (end > begin && IsControl(text->data[end - 1])) --end;
  // Nothing to cut. Otherwise a text of control characters alone leaves begin equal to end and so
  // a length of 0.
  if (begin == 0 && end == text->length) return;
  text->AssignMid(text->data, text->length, begin, end - begin);
}

LXmlReader::LXmlReader(const char16_t* input, char16_t* errorBuffer, LProgressSink* progress)
    : errorText(errorBuffer), text(input ? input : u""), sink(progress) {
  errorText[0] = 0;
}

char16_t LXmlReader::ReadChar() {
  char16_t c = text[position];
  // The position is not moved past the end, so each open level sees the 0 in turn and can finish.
  if (!c) return 0;
  ++position;
  if (c == '\r' || c == '\n') {
    // Only the opposite character is swallowed: CR LF is one line break, but LF LF stays two.
    char16_t other = c == '\r' ? '\n' : '\r';
    if (text[position] == other) ++position;
    ++line;
    column = 1;
    return '\n';
  }
  ++column;
  return c;
}

void LXmlReader::SetError(const char16_t* format, const LFormatArg* args) {
  // The first error wins, as later ones may only follow from it.
  if (errorText[0]) return;
  // The message is formatted on its own first, then put behind the position. Line and column are
  // those of the next character to read, so they lie just after the offending text.
  char16_t message[kErrorUnits];
  LFixedStringW formatted(message, kErrorUnits);
  FormatString(&formatted, format, args);
  formatted.Terminate();
  LFixedStringW target(errorText, kErrorUnits);
  FormatString(&target, u"Ln %d, Col %d: %s", FormatArgs(line, column, static_cast<const char16_t*>(message)).data());
  target.Terminate();
}

void LXmlReader::ReadEntity(char16_t* out) {
  out[0] = 0;
  char16_t entity[kEntityUnits + 1];
  int n = 0;
  for (;;) {
    char16_t c = ReadChar();
    if (c == ';') break;
    // ';' is tested before this limit, so 23 characters and a ';' still pass, while a 24th
    // character is an error. What was read of the reference is dropped, and out stays empty.
    if (c == 0 || c == ' ' || c == '\t' || c == '\n' || n >= kEntityUnits) {
      SetError(kAmpersandMessage, FormatArgs().data());
      return;
    }
    entity[n++] = c;
  }
  entity[n] = 0;
  static const struct {
    const char16_t* name;
    char16_t c;
  } kNamed[] = {{u"amp", '&'}, {u"gt", '>'}, {u"lt", '<'}, {u"quot", '"'}, {u"apos", '\''}};
  for (const auto& named : kNamed) {
    if (TextEquals(entity, named.name)) {
      out[0] = named.c;
      out[1] = 0;
      return;
    }
  }
  if (entity[0] != '#') {
    out[0] = '&';  // an unknown name gives the ampersand alone
    out[1] = 0;
    return;
  }
  // Values past the last code point only need to stay past it.
  constexpr uint64_t kBeyond = 0x110000;
  uint64_t value = 0;
  if (entity[1] == 'x') {
    for (const char16_t* p = entity + 2; *p; ++p) {
      int digit = *p >= '0' && *p <= '9' ? *p - '0'
                  : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                  : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                           : -1;
      // Once value reaches kBeyond it stops growing, so long digit strings cannot wrap round to a
      // valid character. For "#x41" it goes 4, then 4 * 16 + 1 = 65, the letter A.
      if (digit >= 0 && value < kBeyond) value = value << 4 | static_cast<uint64_t>(digit);
    }
  } else {
    // As the C library's base-10 conversion: a sign, then digits up to the
    // first other character; a negative number is no character.
    const char16_t* p = entity + 1;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; *p >= '0' && *p <= '9'; ++p)
      if (value < kBeyond) value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (negative && value) value = kBeyond;
  }
  // Lets through 0 to 0xD7FF and 0xE000 to 0x10FFFF. Surrogates and values past the last code
  // point are refused.
  if (value >= 0xD800 && !(value >= 0xE000 && value <= 0x10FFFF)) {
    SetError(u"Invalid XML character reference", FormatArgs().data());
    return;
  }
  // A zero character would end the text, so the replacement stays empty.
  if (value == 0) return;
  if (value < 0x10000) {
    out[0] = static_cast<char16_t>(value);
    out[1] = 0;
  } else {
    // Splits the value into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits
    // give 0xD83D, and the low ten bits 0x200 give 0xDE00. The second half needs no subtraction,
    // since 0x10000 has no low bits set.
    out[0] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    out[2] = 0;
  }
}

// Passes characters to store until an unquoted terminator, which is consumed and returned. Quotes
// are dropped, and inside them terminators are plain text, so "x > y" gives x > y. With
// markupWords set, a true result from store also ends the reading.
template <typename Store>
char16_t LXmlReader::ReadQuotable(Store store, bool markupWords) {
  char16_t quote = 0;
  for (;;) {
    char16_t c = ReadChar();
    if (c == 0) return 0;
    if (quote) {
      if (c == quote) {
        quote = 0;
        continue;
      }
    } else if (EndsUnquoted(c)) {
      return c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == '&') {
      char16_t replacement[8];
      ReadEntity(replacement);
      // Replacements go straight to store without the terminator and quote tests, so &gt; in a
      // value does not end the tag.
      for (const char16_t* r = replacement; *r; ++r) store(*r);
    } else if (store(c) && markupWords) {
      return c;
    }
  }
}

char16_t LXmlReader::ReadName() {
  int n = 0;
  // The markup words "!--", "!DOCTYPE" and "![CDATA[" end the name at once.
  char16_t end = ReadQuotable(
      [&](char16_t c) {
        // Characters past the 259th are dropped but still read, so the position ends up behind the
        // whole name.
        if (n >= kNameUnits - 1) return false;
        nameBuffer[n++] = c;
        // Terminated after each character because the comparisons below need a complete string.
        nameBuffer[n] = 0;
        // Ending right at the third character leaves the comment's text unread: for "<!--x", the x
        // is the first character ReadSpecialBody gets. Both words tested at 8 have exactly eight
        // characters.
        if (n == 3) return TextEquals(nameBuffer, u"!--");
        if (n == 8) return TextEquals(nameBuffer, u"!DOCTYPE") || TextEquals(nameBuffer, u"![CDATA[");
        return false;
      },
      true);
  // Needed when nothing was stored, as the buffer still holds the previous name; callers take an
  // empty name to mean that none was there.
  nameBuffer[n] = 0;
  return end;
}

char16_t LXmlReader::ReadAttributeValue(LStringW* value) {
  // A space directly after '=' would end the value before it began.
  if (text[position] == ' ') ReadChar();
  char16_t end = ReadQuotable(
      [&](char16_t c) {
        value->AppendChar(c);
        return false;
      },
      false);
  value->Terminate();
  return end;
}

// Turns the collected text into a node. Unless white space is preserved, control characters are
// cut from both ends, so bare line breaks between elements give no node; spaces are kept, and "\n
// " gives a node of two spaces.
void LXmlReader::FlushText(LXmlElement* element, LXmlElement*** tail) {
  if (!pending_.data || !pending_.length) return;
  uint64_t begin = 0, end = pending_.length;
  if (!element->preserveWhitespace) {
    while (begin < end && IsControl(pending_.data[begin])) ++begin;
    while (end > begin && IsControl(pending_.data[end - 1])) --end;
  }
  if (end > begin) AppendTextNode(tail, pending_.data + begin, end - begin, element->preserveWhitespace);
  pending_.Clear();
}

void LXmlReader::Parse(LXmlElement* element) {
  element->DestroyChildren();
  LXmlElement** tail = &element->firstChild;
  uint64_t progressPoint = position;
  pending_.Clear();
  for (;;) {
    char16_t c = ReadChar();
    // Measured from the last check, because a child may have moved the position a long way in one
    // turn of the loop.
    if (sink && position - progressPoint >= kProgressStep) {
      if (sink->IsCancelled()) break;
      progressPoint = position;
    }
    if (c == 0) {
      // The document node has no name, and for it the end of the text is the normal end.
      if (element->name) SetError(kEndOfTextMessage, FormatArgs(element->name, element->name).data());
      break;
    }
    if (c == '&') {
      char16_t replacement[8];
      ReadEntity(replacement);
      pending_.AppendText(replacement);
      continue;
    }
    if (c != '<') {
      pending_.AppendChar(c);
      continue;
    }
    char16_t endChar = ReadName();
    // The name is empty when a terminator follows '<' at once, such as the '/' of an end tag.
    if (nameBuffer[0]) {
      // Must come before the child is built: it keeps text and elements in order, and the child
      // clears pending_ for its own use.
      FlushText(element, &tail);
      // Bounds the recursion: 256 levels may be open, and the next one is refused.
      if (depth >= kMaxDepth) {
        SetError(u"Elements are nested too deeply.", FormatArgs().data());
        stop = true;
        break;
      }
      void* block = CheckedMalloc(sizeof(LXmlElement));
      if (!block) {
        SetError(kOutOfMemory, FormatArgs().data());
        stop = true;
        break;
      }
      ++depth;
      auto* child = new (block) LXmlElement(nameBuffer, endChar, this, element->preserveWhitespace);
      --depth;
      *tail = child;
      tail = &child->next;
      // Checked only after the child is linked, so that the tree owns even a child whose reading
      // was stopped.
      if (stop) break;
      continue;
    }
    if (endChar == '/') {
      char16_t closeEnd = ReadName();
      // An end tag with another name is reported but still closes this element.
      if (element->name && !TextEquals(element->name, nameBuffer)) {
        SetError(
            u"Element <%s> should be terminated with </%s>, was with %s. Check you have terminated "
            u"your element properly.",
            FormatArgs(element->name, element->name, static_cast<const char16_t*>(nameBuffer)).data());
      } else if (!element->name) {
        const char16_t* closing = nameBuffer;
        SetError(u"Misplaced </%s> which does not match a <%s>.", FormatArgs(closing, closing).data());
      }
      // Skips what is left of the end tag, such as the space in "</a >".
      if (closeEnd != '>')
        while ((c = ReadChar()) && c != '>') {
        }
      break;
    }
    SetError(u"Misplaced < without name. Use &lt; instead of < if appropriate.", FormatArgs().data());
    break;
  }
  // Every way out of the loop comes here, so text read before an error or a cancel is kept.
  FlushText(element, &tail);
}

// c is the character that ended the last name or value. For <a b="1"/> it starts as ' '; name b
// ends at '=', value 1 at '/', which marks the tag as self-closing; the next name is empty and
// ends at '>', which returns without reading content.
void LXmlReader::ReadStartTag(LXmlElement* element, char16_t c) {
  bool selfClosing = false;
  for (;;) {
    if (c == '>') {
      if (!selfClosing && element->name[0] != '?' && element->name[0] != '!') Parse(element);
      return;
    }
    if (c == 0) {
      SetError(u"Tag <%s> does not have a closing '>'", FormatArgs(element->name).data());
      return;
    }
    if (c == '/') selfClosing = true;
    c = ReadName();
    // Allows a space before the '=': the space ended the name, so the '=' is taken here.
    if (c == ' ' && text[position] == '=') c = ReadChar();
    value_.Clear();
    bool hasValue = c == '=';
    if (hasValue) c = ReadAttributeValue(&value_);
    if (!nameBuffer[0]) continue;  // white space between attributes
    // "?>" closes a processing instruction: its '?' is not part of the value.
    if (hasValue && c == '>' && EndsWith(value_, u"?", 1)) {
      --value_.length;
      value_.Terminate();
    }
    LStringMap& map = element->attributes;
    if (map.FindNode(nameBuffer)) {
      map.Set(nameBuffer, LStringMap::NewValue(value_.c_str()));
    } else if (LStringMap::Node* node = LStringMap::NewNode(nameBuffer, StrLenW(nameBuffer), value_.c_str(),
                                                             value_.data ? value_.length : 0)) {
      map.InsertNode(node);
    }
    // Set while the attributes are read, before Parse builds the children that inherit it.
    if (TextEqualsNoCase(nameBuffer, "xml:space")) element->preserveWhitespace = 1;
  }
}

void LXmlReader::ReadSpecialBody(LXmlElement* element) {
  const char16_t* kind = element->name;
  bool comment = TextEquals(kind, u"!--");
  bool cdata = TextEquals(kind, u"![CDATA[");
  bool doctype = TextEquals(kind, u"!DOCTYPE");
  // While true, '>' does not end the document type: in <!DOCTYPE a [<!ENTITY b "c">]> only the
  // last '>' does.
  bool subset = false;
  pending_.Clear();
  uint64_t bodyLength = 0;
  for (;;) {
    char16_t c = ReadChar();
    if (c == 0) {
      SetError(kEndOfTextMessage, FormatArgs(kind, kind).data());
      pending_.Clear();
      return;
    }
    pending_.AppendChar(c);
    if (comment && EndsWith(pending_, u"-->", 3)) {
      // pending_ includes the closing mark, which must not reach the node: "x-->" has length 4 and
      // a body of 1.
      bodyLength = pending_.length - 3;
      break;
    }
    if (cdata && EndsWith(pending_, u"]]>", 3)) {
      bodyLength = pending_.length - 3;
      break;
    }
    if (doctype) {
      if (c == '[') subset = true;
      if (c == ']') subset = false;
      if (c == '>' && !subset) {
        bodyLength = pending_.length - 1;
        break;
      }
    }
  }
  LXmlElement** tail = &element->firstChild;
  while (*tail) tail = &(*tail)->next;
  AppendTextNode(&tail, pending_.data ? pending_.data : u"", bodyLength, element->preserveWhitespace);
  pending_.Clear();
}

LXmlElement::LXmlElement(const char16_t* tagName, char16_t endChar, LXmlReader* reader, bool inheritedPreserve)
    : preserveWhitespace(inheritedPreserve) {
  uint64_t n = StrLenW(tagName);
  // Copied before anything else is read, because Parse passes nameBuffer as tagName and the next
  // ReadName overwrites it.
  name = CopyXmlText(tagName, n);
  if (!name) {
    reader->SetError(kOutOfMemory, FormatArgs().data());
    reader->stop = true;
    return;
  }
  // endChar is not needed for a body: after a markup word it is merely the word's own last
  // character.
  if (name[0] == '!')
    reader->ReadSpecialBody(this);
  else
    reader->ReadStartTag(this, endChar);
}
