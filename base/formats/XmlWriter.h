// Writing LXmlElement trees back as UTF-8 XML: indented with tabs and CR LF
// for the files the system saves, or compact in one string, and escaping a
// wide text for the XML templates the system fills in.
#pragma once

#include "base/text/Strings.h"
#include "base/formats/XmlElement.h"

// Appends the node and its subtree. Level 0 or more indents with tabs and
// breaks lines; a negative level adds no indentation or line breaks of its
// own (an end tag is still followed by CR LF). True for an element and for a
// text node that wrote something.
bool WriteXmlIndented(const LXmlElement* node, LStringA* out, int level);
// Appends the node and its subtree with no added white space.
bool WriteXmlCompact(const LXmlElement* node, LStringA* out);

// Appends the text with " & ' < > written as entities, character by
// character while the target has room (an entity may be cut); no NUL.
void AppendXmlEscaped(LFixedStringW* target, const char16_t* text);
// The same for narrow text: bytes of multi-byte UTF-8 pass unchanged; a
// byte the string cannot grow to hold is dropped.
void AppendXmlEscaped(LStringA* target, const char* text);
