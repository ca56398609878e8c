// Settings whose "DefaultCacheFolder" is a folder the test chooses, so the
// audio cache writes under a scratch folder.
#pragma once

#include <algorithm>
#include <string>

#include "base/system/SettingsAccess.h"

namespace render_test {

// The folder the settings answer; a test sets it before installing them.
inline std::u16string& CacheRoot() {
  static std::u16string value;
  return value;
}

inline const LSettingsFunctions kCacheFolderSettings = {
    [](const char16_t*, const char16_t* name, const char16_t* def, char16_t* out) {
      const std::u16string v = std::u16string(name) == u"DefaultCacheFolder" ? CacheRoot() : def;
      v.copy(out, 259);
      out[std::min<size_t>(v.size(), 259)] = 0;
      return true;
    },
    nullptr, nullptr, nullptr, nullptr};

}  // namespace render_test
