// Feeds arbitrary text to the key and value decoders, narrow and wide, into
// empty targets and into targets that already hold text; the decoded text
// never outgrows what was consumed.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/text/UrlDecode.h"

namespace {

template <typename String, typename Ch>
void DecodeAll(const Ch* text, uint64_t (*decode)(String*, const Ch*), const Ch* prefix) {
  const Ch* p = text;
  while (*p) {
    String target(prefix);
    uint64_t before = target.length;
    uint64_t consumed = decode(&target, p);
    if (target.length - before > consumed) __builtin_trap();
    target.Terminate();
    p += consumed;
    if (*p) ++p;  // past the "=" or "&" that stopped it
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  DecodeAll<LStringA>(text.c_str(), &UrlDecodeKey, "");
  DecodeAll<LStringA>(text.c_str(), &UrlDecodeValue, "held");
  std::u16string wide(size / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
  DecodeAll<LStringW>(wide.c_str(), &UrlDecodeKeyW, u"");
  DecodeAll<LStringW>(wide.c_str(), &UrlDecodeValueW, u"held");
  return 0;
}
