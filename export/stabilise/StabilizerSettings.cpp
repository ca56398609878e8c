/*
 * Reads and edits single fields of the stabiliser's '|'-separated settings text in place, without
 * splitting it into a list. FieldStart finds a field by counting separators, and the getters and
 * setters build on it. The version in field 1 decides which fields hold the log path and the
 * frame-use flags, so it must be readable before those are touched; an unreadable version gives -1
 * and is treated like an old one.
 */
#include "export/stabilise/StabilizerSettings.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char kConfigStart[] = "Config(\"";
constexpr size_t kConfigStartLength = 8;

// Where field n begins, or npos when fewer than n - 1 separators exist.
size_t FieldStart(const std::string& text, int32_t n) {
  size_t at = 0;
  for (int32_t i = 1; i < n; ++i) {
    const size_t bar = text.find('|', at);
    if (bar == std::string::npos) return std::string::npos;
    at = bar + 1;
  }
  return at;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

struct LDeshakerPreset {
  const char* name;
  char field11;
  char field12;
};
constexpr LDeshakerPreset kPresets[kDeshakerPresetCount] = {
    {"Low Quality", '2', '4'}, {"Medium Quality", '1', '3'}, {"High Quality", '1', '2'}, {"Ultra Quality", '0', '1'}};

}  // namespace

std::string GetDeshakerField(const std::string& text, int32_t n) {
  const size_t start = FieldStart(text, n < 2 ? 1 : n);
  if (start == std::string::npos || start >= text.size()) return std::string();
  const size_t end = text.find('|', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int32_t LDeshakerConfig::GetVersion() const {
  if (text_.compare(0, kConfigStartLength, kConfigStart) != 0) return -1;
  const size_t bar = text_.find('|', kConfigStartLength);
  if (bar == std::string::npos) return -1;
  const std::string digits = text_.substr(kConfigStartLength, bar - kConfigStartLength);
  // The limit of four digits also keeps stoi within range.
  if (digits.size() > 4 || !AllDigits(digits)) return -1;
  return std::stoi(digits);
}

bool LDeshakerConfig::SetFieldChar(int32_t n, char c) {
  if (n < 1) return false;
  const size_t start = FieldStart(text_, n);
  if (start == std::string::npos || start >= text_.size()) return false;
  // The rest of the field stays: writing '0' into "30" gives "00".
  text_[start] = c;
  return true;
}

bool LDeshakerConfig::SetField(int32_t n, const std::string& value) {
  if (n < 1) return false;
  const size_t start = FieldStart(text_, n);
  if (start == std::string::npos || start > text_.size()) return false;
  const size_t end = text_.find('|', start);
  // The last field has no bar after it and also carries the closing quote and bracket, which a
  // replacement would destroy.
  if (end == std::string::npos) return false;
  text_.replace(start, end - start, value);
  return true;
}

bool LDeshakerConfig::SetLogPath(const std::string& path) {
  if (path.empty()) return false;
  const int32_t version = GetVersion();
  if (version < 19) return SetField(version == 18 ? 25 : 26, path);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return false;
  // Works on a copy, so that if field 26 is missing the text does not keep a new folder beside an
  // old file name.
  LDeshakerConfig changed(text_);
  // "/tmp/a.log" is stored as "/tmp/" and "a.log"; GetLogPath joins the two without adding a
  // separator.
  if (!changed.SetField(25, path.substr(0, slash + 1)) || !changed.SetField(26, path.substr(slash + 1))) return false;
  text_ = changed.text_;
  return true;
}

std::string LDeshakerConfig::GetLogPath() const {
  const int32_t version = GetVersion();
  if (version < 19) return GetDeshakerField(text_, version == 18 ? 25 : 26);
  return GetDeshakerField(text_, 25) + GetDeshakerField(text_, 26);
}

bool LDeshakerConfig::DisablePrevFutureFrames() {
  const int32_t first = GetVersion() == 12 ? 45 : 44;
  // Two separate statements, so the second field is still tried when the first is missing.
  const bool a = SetFieldChar(first, '0');
  const bool b = SetFieldChar(first + 1, '0');
  return a && b;
}

const char* DeshakerPresetName(int32_t index) {
  if (index >= 0 && index < kDeshakerPresetCount) return kPresets[index].name;
  return index == kDeshakerCustomPreset ? "Custom..." : "";
}

void ApplyDeshakerPreset(LDeshakerConfig& config, int32_t index) {
  if (index < 0 || index >= kDeshakerPresetCount) return;
  config.SetFieldChar(11, kPresets[index].field11);
  config.SetFieldChar(12, kPresets[index].field12);
}

int32_t FindDeshakerPreset(const LDeshakerConfig& config) {
  const std::string a = GetDeshakerField(config.Text(), 11), b = GetDeshakerField(config.Text(), 12);
  // Six digits at most keep stoi from overflowing. The comparison is by number, so "01" matches a
  // preset's '1'.
  if (!AllDigits(a) || !AllDigits(b) || a.size() > 6 || b.size() > 6) return kDeshakerCustomPreset;
  const int va = std::stoi(a), vb = std::stoi(b);
  for (int32_t i = 0; i < kDeshakerPresetCount; ++i)
    if (va == kPresets[i].field11 - '0' && vb == kPresets[i].field12 - '0') return i;
  return kDeshakerCustomPreset;
}

std::string DefaultDeshakerSettings() {
  // 50 fields: the version, the pass, then the stabiliser's values; 11 and
  // 12 hold the analysis scale and pixel step, 18 the frame-skipping flag,
  // 25 and 26 the log, 44 and 45 the previous and future frame use.
  std::string text = kConfigStart;
  // Fields 25 and 26 are empty but already have their bars, which SetField needs to put the log
  // path in later.
  const char* fields[50] = {"19", "1", "30", "4", "1", "0", "1", "0", "640", "480", "1", "3", "1", "1000", "1000",
                            "1000", "1000", "0", "1", "0", "6", "4", "0", "0", "", "", "0", "0", "0", "0",
                            "10", "10", "5", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                            "0", "0", "0", "0", "0"};
  for (int i = 0; i < 50; ++i) {
    if (i) text += '|';
    text += fields[i];
  }
  return text + "\")";
}
