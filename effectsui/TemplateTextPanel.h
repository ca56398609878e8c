// The panel of "Animation" title clips (title type 17): one text field per
// named text of the clip's template type, the credits of the credit
// templates as "Credit n:" labels over a title and a name field, and the
// font family. Field edits are kept pending until the host asks for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/formats/ParamMap.h"
#include "platform/Window.h"

// Sent to the owner: a field changed (wParam and lParam 0), or on the
// commit code, each pending field's text (wParam) and parameter name
// (lParam), both null-terminated wide texts.
inline constexpr uint32_t kTitleFieldMessage = 37370;
// Sent to the owner: the font family name (wParam) for "FontFamily" (lParam).
inline constexpr uint32_t kTitleFontMessage = 37398;
inline constexpr uint32_t kTitleCommitCode = 4402;
inline constexpr int32_t kTitleFontSelector = 1001;
inline constexpr int32_t kFirstTitleFieldId = 1100;
// Credits beyond this many indexes are not read, whatever "LastCreditID"
// says.
inline constexpr int32_t kMostCreditIndexes = 1000;

struct LTemplateTextRow {
  int32_t id = 0;
  bool label = false;      // a "Credit n:" label, else a text field
  std::u16string name;     // the field's parameter name
  std::u16string text;     // what it shows
};

// The rows of a template type from the clip's parameters, ids from 1100.
std::vector<LTemplateTextRow> TemplateTextRows(int32_t templateType, const LStringMap& params);
// Whether the template type keeps a font family (all with fields but 40).
bool TemplateHasFontFamily(int32_t templateType);

class LTemplateTextPanel {
 public:
  ~LTemplateTextPanel();
  // Builds the controls in host for a clip of title type 17; nothing for
  // other title types.
  void CreateControls(PlatformWindow host, int32_t titleType, int32_t templateType, const LStringMap& params);
  // A field's edit, or the font selector; true when taken.
  bool OnCommand(uint16_t id, uint32_t code, PlatformWindow owner);
  void OnCommitCommand(uint32_t code, PlatformWindow owner);
  void DestroyControls();

  struct LField {
    int32_t id;
    std::u16string name, text;
    bool pending = false;
  };
  std::vector<LField> fields;
  std::vector<int32_t> creditLabels;
  int32_t templateType = -1;
  std::u16string fontFamily;
  PlatformWindow host = 0;
  std::vector<PlatformWindow> controls;
};
