// The XMP metadata element that SVG files written by the system carry: one
// line (no line break, no XML declaration) naming the product as the
// creator tool in an RDF description.
#pragma once

#include <cstddef>

#include "base/text/Strings.h"

// The product's creator line, as UTF-8 cut to at most 259 bytes on a
// character boundary, into out (260 bytes).
void GetProductCreatorText(char* out, size_t size);
// Appends the element for the creator text; false when the text could not
// grow to hold it.
bool AppendXmpMetadata(LStringA& text, const char* creator);
// The element for the product's creator line.
bool WriteXmpMetadataBlock(LStringA& text);
