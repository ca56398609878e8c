// "Speech to Text Subtitles": the look of the text clips the speech-to-text
// command makes, and the recognition language, shown on a sample subtitle
// "Sample Text" in a private copy of the project. The choices persist in
// section "SubtitleTextClipSettings", the language in "TranscriptDialog".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/Handles.h"
#include "project/subtitles/TextStyle.h"
#include "ui/window/WindowBase.h"

class LProject;
class LSubtitleClip;

// Controls.
enum : uint16_t {
  kSttBold = 5003,
  kSttItalic = 5004,
  kSttUnderline = 5005,
  kSttOutline = 5010,
  kSttShadow = 5011,
  kSttSizeSpin = 5012,
  kSttSizeField = 5013,
  kSttAlignTop = 5016,
  kSttAlignLeft = 5019,
  kSttBackground = 5022,
  kSttOpacitySpin = 5026,
  kSttOpacityField = 5027,
  kSttUseAsDefault = 5028,
  kSttLanguageList = 5035,
  kSttLanguageChanged = 5036,
  kSttFontList = 5002,
};

inline constexpr int32_t kRecognitionLanguageCount = 99;
// The recognition languages in the order "SpchRecLang" counts them.
const char16_t* RecognitionLanguageName(int32_t index);

class LSpeechToTextSubtitleDialog : public LWindow {
 public:
  LSpeechToTextSubtitleDialog(const LProject& project, bool transcriptButton);
  ~LSpeechToTextSubtitleDialog() override;

  // The style and the use-as-default flag from "SubtitleTextClipSettings".
  void ReadSettings();
  // The sample's style into the dialog's (its opacity as a percentage),
  // then every value written; false without a sample.
  bool SaveSettings();
  // Makes the sample over the marks of the cursor (what OnInitDialog does).
  void CreateSample(int64_t cursor);
  void SetSampleRange(int64_t cursor);
  LSubtitleClip* FindSampleSubtitle() const;

  // The setters, as the controls call them.
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  void SetFontFace(const std::u16string& face);
  void SetOutline(bool on, int32_t colour);
  void SetShadow(bool on);
  void SetBackground(bool on, int32_t colour);
  void SetVerticalAlign(int32_t align);
  void SetHorizontalAlign(int32_t align);
  // The typed text and the up-down's position: false (nothing changed)
  // for a text outside the rule of the number fields.
  bool SetTextSize(const std::u16string& text, int32_t position);
  bool SetBackgroundOpacity(const std::u16string& text, int32_t position);
  void ChooseLanguage(int32_t index);

  void OnInitDialog() override;
  bool OnOK() override { return SaveSettings(); }
  bool OnCancel() override {
    cancelled = true;
    return true;
  }
  void OnHelp() override { OpenHelpTopic(u"content_speechtotext"); }
  void OnCommand(uint16_t id, uint32_t code) override;
  void OnUpdateControls() override;

  LTextStyle style;  // TextBackOpacity as a percentage
  bool useAsDefault = false;
  bool cancelled = false;
  bool transcriptButton = false;
  int64_t markIn = 0, markOut = 0;

 private:
  template <typename Change>
  void ChangeSample(Change change);

  std::unique_ptr<LProject> copy_;
  LHandle sample_ = 0;
};

// Runs the dialog over the owner; true after Apply with *style the chosen
// look (its opacity a percentage).
bool ShowSpeechToTextSubtitleDialog(const LProject& project, PlatformWindow owner, bool transcriptButton,
                                    LTextStyle* style);
