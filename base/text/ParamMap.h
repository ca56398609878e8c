// LParamMap: a keyed store of narrow strings (the parameter strings of
// settings and effects). Setting a key replaces its value; the map walks
// in byte order of its keys and serialises as "key=value" pairs joined by
// "&", both sides percent-encoded.
#pragma once

#include <map>
#include <string>

class LParamMap {
 public:
  // Replaces the key's value or adds the key; 0.
  int SetValue(const std::string& key, std::string value);
  // The value, or null when the key is missing.
  const std::string* Find(const std::string& key) const;
  void Clear() { values_.clear(); }
  size_t Size() const { return values_.size(); }
  // Empties this map and copies the source's pairs; returns this map.
  LParamMap& CopyFrom(const LParamMap& source);
  // a-z, A-Z, 0-9 and ! - . _ ~ stay; every other byte becomes "%XX".
  std::string Serialize() const;

 private:
  std::map<std::string, std::string> values_;
};

std::string PercentEncodeParam(const std::string& text);
