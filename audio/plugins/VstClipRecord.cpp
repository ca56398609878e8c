/*
 * Holds one counted reference to a plug-in descriptor and converts it to parameter text and back.
 * Construction by copy, destruction and Read go through Take, which keeps the pointer and the
 * count in step. Write emits the escaped path, the state in hexadecimal and its byte count; Read
 * reverses this by loading a new descriptor first and then giving it the decoded state.
 */
#include "audio/plugins/VstClipRecord.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "audio/plugins/VstHost.h"
#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"

LVstClipRecord::LVstClipRecord(const LVstClipRecord& other) { Take(other.plugin); }

LVstClipRecord::~LVstClipRecord() { Take(nullptr); }

// The new reference is taken before the old one is released, so passing the descriptor already
// held cannot drop its count to zero and delete it.
void LVstClipRecord::Take(LVstEffect* effect) {
  if (effect) effect->AddRef();
  if (plugin) plugin->Release();
  plugin = effect;
}

bool LVstClipRecord::Equals(const LVstClipRecord& other) const {
  if (!plugin || !other.plugin) return !plugin && !other.plugin;
  if (std::u16string_view(plugin->path) != std::u16string_view(other.plugin->path)) return false;
  return plugin->GetState() == other.plugin->GetState();
}

void LVstClipRecord::Write(LStringA* out) const {
  out->Clear();
  if (!plugin || !plugin->IsAvailable()) {
    out->Terminate();
    return;
  }
  out->Append("vstpath=");
  LUtf8Buf narrow(plugin->path);
  for (const char* p = narrow.text; *p; ++p) {
    // Escaped so that a name holding "&" or "=" reads back.
    if (*p == '%' || *p == '&' || *p == '=' || *p == '+') {
      static const char hex[] = "0123456789ABCDEF";
      // The byte is split into two hexadecimal digits: "&" is 0x26 and becomes "%26".
      const char esc[4] = {'%', hex[(static_cast<unsigned char>(*p) >> 4) & 15], hex[*p & 15], 0};
      out->Append(esc);
    } else {
      out->AppendChar(*p);
    }
  }
  const std::vector<uint8_t> state = plugin->GetState();
  out->Append("&vstparas=");
  static const char digits[] = "0123456789ABCDEF";
  for (uint8_t b : state) {
    out->AppendChar(digits[b >> 4]);
    out->AppendChar(digits[b & 15]);
  }
  out->AppendFormat("&vstparalen=%i", FormatArgs(static_cast<int32_t>(state.size())).data());
  out->Terminate();
}

void LVstClipRecord::Read(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  char16_t path[260] = {};
  map.GetTextUtf8AsWide("vstpath", u"", path);
  LVstEffect* fresh = CheckedNew<LVstEffect>(path);
  // The descriptor is held before its availability is tested, so a refused plug-in still replaces
  // the previous one, and BuildNode then passes the input through.
  Take(fresh);
  if (!fresh || !fresh->IsAvailable()) return;
  const int64_t n = map.GetInt("vstparalen", 0);
  const char* hex = map.Get("vstparas", "");
  // The digit count must be exactly twice n, which keeps the loop below inside the string: n = 3
  // needs 6 digits. On a mismatch the plug-in stays loaded with the state it started with.
  if (n <= 0 || n > (int64_t(1) << 28) || int64_t(std::strlen(hex)) != 2 * n) return;
  auto digit = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
    return 0;
  };
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) bytes[i] = uint8_t(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
  fresh->SetState(bytes.data(), bytes.size());
}

void LVstClipRecord::BuildNode(LAudioSourceRef* out, const LAudioSourceRef& input) const {
  if (plugin && plugin->IsAvailable()) {
    plugin->CreateProcessor(out, input);
    return;
  }
  *out = input.get() ? input : LAudioSourceRef(nullptr);
}
