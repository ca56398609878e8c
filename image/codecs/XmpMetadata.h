// The XMP metadata element that documents written by the system carry: an
// RDF description naming the system as the creator tool.
#pragma once

#include "base/text/Strings.h"

// Appends the element (no line end after it); false when the text could
// not grow to hold it.
bool AppendXmpMetadata(LStringA& text);
