// Feeds arbitrary bytes to the parameter map's three parsers (narrow, UTF-8
// to wide, wide units) and serialises what they built.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/formats/ParamMap.h"
#include "base/formats/ParamMapTyped.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    LParamMap map;
    map.Parse(text.c_str());
    LStringA out;
    map.WriteText(&out);
    GetDsgtfFlags(map);
  }
  {
    LParamMapW map;
    map.ParseUtf8ToWide(text.c_str());
    LStringA out;
    Serialize(map, &out);
  }
  {
    std::u16string wide(size / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
    LParamMapW map;
    map.ParseWide(wide.c_str());
    LParamMapW copy(map);
    LStringA out;
    Serialize(copy, &out);
  }
  return 0;
}
