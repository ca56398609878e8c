// A rich text document's runs as comparable values, for tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "project/clips/RichText.h"

struct LRunAt {
  int64_t position;
  int32_t kind, value;
  bool operator==(const LRunAt&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LRunAt& r) {
  return os << "{" << r.position << ", kind " << r.kind << ", " << r.value << "}";
}

inline std::vector<LRunAt> RunsOf(const LRichText& d) {
  std::vector<LRunAt> out;
  for (uint64_t i = 0; i < d.runs.used; ++i) out.push_back({d.runs[i].position, d.runs[i].kind, d.runs[i].value});
  return out;
}

inline std::u16string TextOf(const LRichText& d) { return std::u16string(d.text.c_str(), d.text.length); }
