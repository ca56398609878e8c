/*
 * Loads an XML file in steps: existence, memory, reading the whole text, parsing. The sink is
 * asked for cancellation between the costly steps and once more after the parse. A parse error
 * still returns kXmlLoaded, so callers have to look at message as well as at the result.
 */
#include "base/formats/XmlFileLoad.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/files/TextFile.h"
#include "base/formats/XmlReader.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "platform/MemoryStatus.h"

namespace {

void FormatMessage(char16_t* message, const char16_t* format, const char16_t* path) {
  FormatToArrayArgs(message, 260, format, FormatArgs(path).data());
}

}  // namespace

bool HasMemoryToConvert(const char16_t* path) {
  // Starting from the maximum, a value the query leaves alone sets no limit.
  LMemoryStatus status = {UINT64_MAX, UINT64_MAX};
  QueryMemoryStatus(&status);
  uint64_t room = std::min(status.availablePageFile, status.availableVirtual);
  struct stat info;
  uint64_t size = stat(LUtf8Buf(path).text, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  // Keeps 20 * size from wrapping. A file of 100 MB needs more than 2000 MB of room.
  if (size > UINT64_MAX / 20) return false;
  return room > 20 * size;
}

LXmlLoadResult LoadXmlFile(LXmlElement* root, LProgressSink* sink, const char16_t* path, char16_t* message) {
  message[0] = 0;
  struct stat info;
  if (stat(LUtf8Buf(path).text, &info) != 0) {
    FormatMessage(message, u"File does not exist: %s", path);
    return kXmlLoadFailed;
  }
  if (!HasMemoryToConvert(path)) {
    FormatToArray(message, 260, u"Conversion failed. Low memory. The file is too large to convert.");
    return kXmlLoadFailed;
  }
  if (sink && sink->IsCancelled()) return kXmlCancelled;
  LStringW text;
  if (!ReadTextFileW(path, &text)) {
    FormatMessage(message, u"Cannot open xml file: %s", path);
    return kXmlLoadFailed;
  }
  if (sink && sink->IsCancelled()) return kXmlCancelled;
  LXmlReader reader(text.c_str() ? text.c_str() : u"", message, sink);
  reader.Parse(root);
  // A cancelled parse merely breaks off, so the sink is asked again; an error recorded before that
  // is wiped.
  if (sink && sink->IsCancelled()) {
    message[0] = 0;
    return kXmlCancelled;
  }
  return kXmlLoaded;
}
