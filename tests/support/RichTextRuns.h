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

// The value of a kind in force at a position: the last run of that kind at
// or before it, in list order; none without one.
inline int32_t RunValueAt(const LRichText& d, int32_t kind, int64_t position, int32_t none) {
  int32_t value = none;
  for (uint64_t i = 0; i < d.runs.used; ++i)
    if (d.runs[i].kind == kind && d.runs[i].position <= position) value = d.runs[i].value;
  return value;
}
