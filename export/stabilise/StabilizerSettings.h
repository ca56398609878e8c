// The stabiliser's settings text: a script call "Config(" + quote + fields
// separated by '|' + quote + ")". Field numbers count from 1 over the whole
// text, so field 1 begins with "Config(" and the quote and ends in the
// settings version. The text is kept whole, however long.
#pragma once

#include <cstdint>
#include <string>

class LDeshakerConfig {
 public:
  LDeshakerConfig() = default;
  explicit LDeshakerConfig(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  // The digits (1 to 4) after "Config(" and the quote up to the first '|';
  // -1 for any other shape.
  int32_t GetVersion() const;
  // Sets the first character of field n; false (no change) when the field
  // does not begin inside the text.
  bool SetFieldChar(int32_t n, char c);
  // Replaces field n, which must be followed by a '|'.
  bool SetField(int32_t n, const std::string& value);
  // The analysis log: version 18 keeps the whole path in field 25, older
  // ones (and an unknown version) in field 26; from 19 the folder (with its
  // last separator) goes to field 25 and the file name to field 26. An empty
  // path, or from 19 one without a separator or file name, fails.
  bool SetLogPath(const std::string& path);
  // The log path the text names, by the same rules.
  std::string GetLogPath() const;
  // Switches off the use of previous and future frames: fields 45 and 46
  // for version 12, 44 and 45 otherwise. True when both fields exist.
  bool DisablePrevFutureFrames();

 private:
  std::string text_;
};

// Field n of the text (n below 2 gives field 1); empty when it does not exist.
std::string GetDeshakerField(const std::string& text, int32_t n);

// The quality presets in the order of the options dialog's combo box, with
// the values of fields 11 and 12; "Custom..." follows for any other pair.
inline constexpr int32_t kDeshakerPresetCount = 4;
inline constexpr int32_t kDeshakerCustomPreset = 4;
const char* DeshakerPresetName(int32_t index);
// Sets the first characters of fields 11 and 12 to the preset's values;
// "Custom..." and indexes outside the table change nothing.
void ApplyDeshakerPreset(LDeshakerConfig& config, int32_t index);
// The preset whose values fields 11 and 12 hold (numbers of digits only),
// kDeshakerCustomPreset when none matches.
int32_t FindDeshakerPreset(const LDeshakerConfig& config);

// The settings of a fresh stabiliser: version 19, analysis pass, "Medium
// Quality", no log yet.
std::string DefaultDeshakerSettings();
