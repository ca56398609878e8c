/*
 * Keeps text pairs in an ordered map and turns them into one parameter line, escaping both sides
 * so that a '&' or '=' inside a key or value cannot pass for a separator.
 */
#include "base/text/ParamMap.h"

int LParamMap::SetValue(const std::string& key, std::string value) {
  values_[key] = std::move(value);
  return 0;
}

const std::string* LParamMap::Find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

LParamMap& LParamMap::CopyFrom(const LParamMap& source) {
  // Clearing first would empty the source too when a map is copied onto itself.
  if (&source == this) return *this;
  values_.clear();
  for (const auto& [key, value] : source.values_) SetValue(key, value);
  return *this;
}

std::string PercentEncodeParam(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' || c == '-' ||
                c == '.' || c == '_' || c == '~';
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      // The unsigned byte keeps both indexes within 0..15: byte 0xE9 gives 14 and 9, so "%E9".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string LParamMap::Serialize() const {
  std::string out;
  out.reserve(260);
  for (const auto& [key, value] : values_) {
    if (!out.empty()) out += '&';
    out += PercentEncodeParam(key);
    out += '=';
    out += PercentEncodeParam(value);
  }
  return out;
}
