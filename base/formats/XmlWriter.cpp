/*
 * Writes an element tree as UTF-8 XML, indented with tabs and CR LF or compact. Both writers work
 * alike: the name and attributes go out first, then a pass over the children decides between a
 * self-closing tag and a start and end tag around the recursive output. Nodes whose name begins
 * with '!' go through PutMarkup instead, and a nameless node is written as escaped text. The
 * AppendXmlEscaped functions are separate helpers for plain strings and also escape the
 * apostrophe.
 */
#include "base/formats/XmlWriter.h"

#include "base/text/CharsetConversion.h"
#include "base/text/TextCompare.h"
#include "platform/Utf8Codec.h"

namespace {

constexpr int kNameBytes = 260;

inline bool IsXmlWhiteSpace(char16_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool StartsWithChar(const char16_t* name, char16_t c) { return name && name[0] == c; }

void Put(LStringA* out, const char* text) { out->AppendText(text); }

void PutTabs(LStringA* out, int level) {
  // The level is negative when indentation is off, which must not reach AppendRepeat as a count.
  if (level > 0) out->AppendRepeat('\t', level);
}

// Names are short: at most 259 bytes of UTF-8, unescaped.
void PutName(LStringA* out, const char16_t* name) {
  char bytes[kNameBytes];
  WideToUtf8N(bytes, name, kNameBytes);
  out->AppendText(bytes);
}

// UTF-8 of n units with & < > " written as entities.
void PutEscapedWide(LStringA* out, const char16_t* text, uint64_t n) {
  constexpr uint64_t kSlice = 256;
  for (uint64_t i = 0; i < n;) {
    char16_t c = text[i];
    if (c < 0x80) {
      switch (c) {
        case '&': out->AppendText("&amp;"); break;
        case '<': out->AppendText("&lt;"); break;
        case '>': out->AppendText("&gt;"); break;
        case '"': out->AppendText("&quot;"); break;
        default: out->AppendChar(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    // A run of other units, converted in slices that keep surrogate pairs whole.
    uint64_t j = i;
    while (j < n && text[j] >= 0x80 && j - i < kSlice) ++j;
    // The slice stopped at 256 units on the first half of a surrogate pair; that unit is left for
    // the next slice, which makes this one 255 long. A slice never becomes empty this way, so the
    // loop always advances.
    if (j < n && j - i == kSlice && text[j - 1] >= 0xD800 && text[j - 1] <= 0xDBFF) --j;
    // A UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair 4 for its two units, so
    // 256 units fit in 768 bytes.
    char bytes[kSlice * 3 + 4];
    LCodecResult r = Utf16ToUtf8(text + i, j - i, bytes, sizeof bytes);
    out->AppendN(bytes, r.written);
    i = j;
  }
}

// A nameless node without a text of its own, such as the document, stands for the text of its
// first child; the result is null if there is none.
const char16_t* NodeText(const LXmlElement* node) {
  if (node->text) return node->text;
  return node->firstChild ? node->firstChild->text : nullptr;
}

// Comments, CDATA sections and the document type: the children's texts as
// they are, then the closing mark.
void PutMarkup(const LXmlElement* node, LStringA* out) {
  for (const LXmlElement* c = node->firstChild; c; c = c->next)
    if (c->text) out->AppendText(LUtf8Buf(c->text).text);
  if (TextEquals(node->name, u"!--"))
    Put(out, "-->");
  else if (TextEqualsNoCase(node->name, u"![CDATA["))
    Put(out, "]]>");
  else
    Put(out, ">");
}

// The version of an "?xml" node first, then the attributes in the map's order.
void PutAttributes(const LXmlElement* node, LStringA* out) {
  // The map is sorted by name, which would put encoding before version, but an XML declaration
  // must begin with its version.
  bool xmlDeclaration = TextEquals(node->name, u"?xml");
  if (xmlDeclaration) {
    const char16_t* version = node->attributes.Get(u"version", u"");
    if (version[0]) {
      Put(out, " version=\"");
      PutName(out, version);
      Put(out, "\"");
    }
  }
  for (auto* n = node->attributes.FirstNode(); n; n = LStringMap::NextNode(n)) {
    // Already written above.
    if (xmlDeclaration && TextEqualsNoCase(n->key.c_str(), u"version")) continue;
    Put(out, " ");
    PutName(out, n->key.c_str());
    Put(out, "=\"");
    if (n->value) PutEscapedWide(out, n->value->c_str(), n->value->data ? n->value->length : 0);
    Put(out, "\"");
  }
}

bool WriteTextIndented(const LXmlElement* node, LStringA* out) {
  const char16_t* text = NodeText(node);
  if (!text) return false;
  const char16_t* p = text;
  while (IsXmlWhiteSpace(*p)) ++p;
  // A text of nothing but white space is not written, so line breaks kept from the source do not
  // add to the new indentation.
  if (!*p) return false;
  // One line at a time, each break written as CR LF.
  for (p = text; *p;) {
    const char16_t* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    PutEscapedWide(out, p, static_cast<uint64_t>(end - p));
    if (!*end) break;
    Put(out, "\r\n");
    // Skips the second half of a CR LF or LF CR pair, so it gives one break, while LF LF gives
    // two. Reading end[1] is within the text, as *end is not the terminator.
    char16_t other = *end == '\r' ? '\n' : '\r';
    p = end[1] == other ? end + 2 : end + 1;
  }
  return true;
}

}  // namespace

// level is the number of tabs before the tag. A negative one turns off the tabs and the breaks
// that test it, and is passed on to the children as -1.
bool WriteXmlIndented(const LXmlElement* node, LStringA* out, int level) {
  if (!node->name) {
    bool wrote = WriteTextIndented(node, out);
    out->Terminate();
    return wrote;
  }
  PutTabs(out, level);
  Put(out, "<");
  PutName(out, node->name);
  if (StartsWithChar(node->name, '!')) {
    PutMarkup(node, out);
    if (level >= 0) Put(out, "\r\n");
    out->Terminate();
    return true;
  }
  PutAttributes(node, out);
  // The two flags shape the output: without either the tag closes itself, with text alone the
  // element stays on one line as <a>text</a>, and child elements put the children and the end tag
  // on lines of their own.
  bool elementContent = false, textContent = false;
  for (const LXmlElement* c = node->firstChild; c; c = c->next) {
    if (c->name) {
      elementContent = true;
    } else if (const char16_t* t = NodeText(c)) {
      // White space does not count as content, so an element holding only blanks is written as
      // <a/>.
      for (; *t && !textContent; ++t) textContent = !IsXmlWhiteSpace(*t);
    }
  }
  if (!elementContent && !textContent) {
    Put(out, StartsWithChar(node->name, '?') ? "?>" : "/>");
    if (level >= 0) Put(out, "\r\n");
    out->Terminate();
    return true;
  }
  Put(out, ">");
  if (elementContent && level >= 0) Put(out, "\r\n");
  for (const LXmlElement* c = node->firstChild; c; c = c->next) WriteXmlIndented(c, out, level >= 0 ? level + 1 : -1);
  // The end tag is indented only if child elements have moved it to a new line; after plain text,
  // tabs would become part of the text.
  if (elementContent) PutTabs(out, level);
  Put(out, "</");
  PutName(out, node->name);
  Put(out, ">\r\n");
  out->Terminate();
  return true;
}

bool WriteXmlCompact(const LXmlElement* node, LStringA* out) {
  if (!node->name) {
    const char16_t* text = NodeText(node);
    // Only an empty text is skipped; unlike the indented form, white space is written out.
    if (!text || !text[0]) return false;
    uint64_t n = 0;
    while (text[n]) ++n;
    PutEscapedWide(out, text, n);
    out->Terminate();
    return true;
  }
  Put(out, "<");
  PutName(out, node->name);
  if (StartsWithChar(node->name, '!')) {
    PutMarkup(node, out);
    out->Terminate();
    return true;
  }
  PutAttributes(node, out);
  bool content = false;
  for (const LXmlElement* c = node->firstChild; c && !content; c = c->next) {
    const char16_t* t = c->name ? nullptr : NodeText(c);
    // A single space counts as content here, so <a> </a> keeps its space.
    content = c->name || (t && t[0]);
  }
  if (!content) {
    Put(out, StartsWithChar(node->name, '?') ? "?>" : "/>");
    out->Terminate();
    return true;
  }
  Put(out, ">");
  for (const LXmlElement* c = node->firstChild; c; c = c->next) WriteXmlCompact(c, out);
  Put(out, "</");
  PutName(out, node->name);
  Put(out, ">");
  out->Terminate();
  return true;
}

void AppendXmlEscaped(LFixedStringW* target, const char16_t* text) {
  for (; text && *text; ++text) {
    const char16_t* entity = nullptr;
    switch (*text) {
      case '"': entity = u"&quot;"; break;
      case '&': entity = u"&amp;"; break;
      case '\'': entity = u"&apos;"; break;
      case '<': entity = u"&lt;"; break;
      case '>': entity = u"&gt;"; break;
      // This continue belongs to the for loop, so the loop below runs only with an entity set.
      default: target->AppendChar(*text); continue;
    }
    for (; *entity; ++entity) target->AppendChar(*entity);
  }
}

// Works byte by byte, which suits UTF-8: the bytes of longer characters are 0x80 or above and
// match none of the five marks. A null text appends nothing.
void AppendXmlEscaped(LStringA* target, const char* text) {
  for (; text && *text; ++text) {
    const char* entity = *text == '"'    ? "&quot;"
                         : *text == '&'  ? "&amp;"
                         : *text == '\'' ? "&apos;"
                         : *text == '<'  ? "&lt;"
                         : *text == '>'  ? "&gt;"
                                         : nullptr;
    if (entity) target->Append(entity);
    else target->Append(*text);
  }
}
