// Loading an XML file into an element tree with the texts the user sees,
// and the memory test that guards loading and converting large files.
#pragma once

#include <cstdint>

#include "base/formats/XmlElement.h"
#include "base/threads/ProgressSink.h"

enum LXmlLoadResult : int32_t {
  kXmlLoaded = 0,     // message empty, or the parser's first error ("Ln ...")
  kXmlCancelled = 1,  // no message
  kXmlLoadFailed = 2, // message says why
};

// True when the smaller of the committable memory and the free address
// space is more than 20 times the file's size (0 when it cannot be read).
bool HasMemoryToConvert(const char16_t* path);

// Parses the file into root (a tree that fails half-way stays there, for
// the caller to free); message is an array of 260. The sink may be null.
LXmlLoadResult LoadXmlFile(LXmlElement* root, LProgressSink* sink, const char16_t* path, char16_t* message);
