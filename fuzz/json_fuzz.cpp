// Feeds arbitrary bytes to the JSON reader: as UTF-8 through the narrow entry
// point and the plain keyed routine, and as UTF-16 units through the wide one.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/formats/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    LJsonValueA root;
    LJsonReaderA reader;
    reader.ParseUtf8(nullptr, &root, text.c_str());
  }
  {
    LJsonValueA root;
    LJsonReaderA reader;
    reader.cursor = text.c_str();
    reader.ParseKeyedContainerPlain(&root, false);
  }
  {
    std::u16string wide(size / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
    LJsonValue root;
    LJsonReader reader;
    reader.ParseCancellable(nullptr, &root, wide.c_str());
    root.GetMemberInt64(u"a", 0);
    root.GetMemberBool(u"b");
    for (uint64_t i = 0; i < root.elementCount; ++i) root.elements[i].ChildCount();
  }
  return 0;
}
