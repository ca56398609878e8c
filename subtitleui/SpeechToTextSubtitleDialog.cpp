/*
 * Lets the user choose the look of speech-to-text subtitles and the recognition language, trying
 * the look on a sample subtitle in a private copy of the project. ShowSpeechToTextSubtitleDialog
 * compiles the control table and runs the dialog modally. OnInitDialog loads the stored style,
 * creates the sample from it and fills the controls. After that OnCommand sends each change of
 * look through ChangeSample into the sample's style, while the dialog's own style keeps the loaded
 * values until SaveSettings copies the sample's style back and stores it.
 */
#include "subtitleui/SpeechToTextSubtitleDialog.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "base/system/SettingsAccess.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/UpDown.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/SubtitleFormatPanel.h"
#include "subtitleui/SubtitleRows.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowPlacement.h"

namespace {

// ReadSettings and SaveSettings share this section, so a value name changed in one must change in
// the other.
constexpr const char16_t* kSection = u"SubtitleTextClipSettings";

// The position in this table is what ChooseLanguage stores and OnInitDialog selects again.
// Inserting or reordering names would make a stored index mean another language; new names belong
// at the end, with the count raised to match.
const char16_t* const kLanguages[kRecognitionLanguageCount] = {
    u"English",    u"Chinese",    u"German",     u"Spanish",       u"Russian",   u"Korean",     u"French",
    u"Japanese",   u"Portuguese", u"Turkish",    u"Polish",        u"Catalan",   u"Dutch",      u"Arabic",
    u"Swedish",    u"Italian",    u"Indonesian", u"Hindi",         u"Finnish",   u"Vietnamese", u"Hebrew",
    u"Ukrainian",  u"Greek",      u"Malay",      u"Czech",         u"Romanian",  u"Danish",     u"Hungarian",
    u"Tamil",      u"Norwegian",  u"Thai",       u"Urdu",          u"Croatian",  u"Bulgarian",  u"Lithuanian",
    u"Latin",      u"Maori",      u"Malayalam",  u"Welsh",         u"Slovak",    u"Telugu",     u"Persian",
    u"Latvian",    u"Bengali",    u"Serbian",    u"Azerbaijani",   u"Slovenian", u"Kannada",    u"Estonian",
    u"Macedonian", u"Breton",     u"Basque",     u"Icelandic",     u"Armenian",  u"Nepali",     u"Mongolian",
    u"Bosnian",    u"Kazakh",     u"Albanian",   u"Swahili",       u"Galician",  u"Marathi",    u"Punjabi",
    u"Sinhala",    u"Khmer",      u"Shona",      u"Yoruba",        u"Somali",    u"Afrikaans",  u"Occitan",
    u"Georgian",   u"Belarusian", u"Tajik",      u"Sindhi",        u"Gujarati",  u"Amharic",    u"Yiddish",
    u"Lao",        u"Uzbek",      u"Faroese",    u"Haitian creole", u"Pashto",   u"Turkmen",    u"Nynorsk",
    u"Maltese",    u"Sanskrit",   u"Luxembourgish", u"Myanmar",    u"Tibetan",   u"Tagalog",    u"Malagasy",
    u"Assamese",   u"Tatar",      u"Hawaiian",   u"Lingala",       u"Hausa",     u"Bashkir",    u"Javanese",
    u"Sundanese"};

const char16_t* const kFaces[] = {u"Arial", u"DejaVu Sans", u"DejaVu Serif", u"Liberation Sans", u"Noto Sans",
                                  u"Verdana"};

// Flags are stored as the strings "1" and "0" and come back through ReadSettingBool.
void WriteFlag(const char16_t* name, bool on) { WriteSettingString(kSection, name, on ? u"1" : u"0"); }

// Compiles the dialog from a table; positions and sizes are in dialog units, not pixels. The
// transcript button is in the table only when asked for.
std::vector<uint8_t> SpeechTemplate(bool transcriptButton) {
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  const uint32_t tab = kChild | WS_TABSTOP;
  // These are check boxes drawn as push buttons, and each toggles by itself. The alignment buttons
  // use the style too, so OnCommand has to keep one per row pressed.
  const uint32_t toggle = tab | BS_AUTOCHECKBOX | BS_PUSHLIKE;
  const uint32_t check = tab | BS_AUTOCHECKBOX;
  const uint32_t label = kChild | SS_LEFT;
  const uint32_t number = tab | ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER;
  // With UDS_AUTOBUDDY an up-down control takes the control just before it as its buddy, and
  // UDS_SETBUDDYINT writes the position into that field. Each spin entry must therefore stay
  // directly after its edit field in the table.
  const uint32_t spin = kChild | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
  // The order of the entries is also the tab order of the dialog.
  std::vector<LDialogTableItem> items = {
      {kButtonClassName, 5030, u"Format", kChild | BS_GROUPBOX, 0, 7, 7, 180, 153},
      {kStaticClassName, 5001, u"Font:", label, 0, 14, 22, 50, 8},
      {kComboBoxClassName, kSttFontList, u"", tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 66, 20, 104, 120},
      {kButtonClassName, kSttBold, u"B", toggle, 0, 14, 38, 20, 14},
      {kButtonClassName, kSttItalic, u"I", toggle, 0, 36, 38, 20, 14},
      {kButtonClassName, kSttUnderline, u"U", toggle, 0, 58, 38, 20, 14},
      {kStaticClassName, 5006, u"Text Color:", label, 0, 14, 60, 50, 8},
      {kStaticClassName, 5007, u"#FFFFFF", label | WS_BORDER, 0, 66, 58, 40, 12},
      {kStaticClassName, 5014, u"Size (%):", label, 0, 14, 78, 50, 8},
      {kEditClassName, kSttSizeField, u"", number, 0, 66, 76, 40, 12},
      {kUpDownClassName, kSttSizeSpin, u"", spin, 0, 106, 76, 10, 12},
      {kStaticClassName, 5015, u"Alignment:", label, 0, 14, 96, 50, 8},
      {kButtonClassName, kSttAlignLeft, u"L", toggle, 0, 66, 94, 16, 14},
      {kButtonClassName, kSttAlignLeft + 1, u"C", toggle, 0, 84, 94, 16, 14},
      {kButtonClassName, kSttAlignLeft + 2, u"R", toggle, 0, 102, 94, 16, 14},
      {kButtonClassName, kSttAlignTop, u"T", toggle, 0, 124, 94, 16, 14},
      {kButtonClassName, kSttAlignTop + 1, u"M", toggle, 0, 142, 94, 16, 14},
      {kButtonClassName, kSttAlignTop + 2, u"B", toggle, 0, 160, 94, 16, 14},
      {kButtonClassName, kSttOutline, u"Show Outline", check, 0, 14, 116, 70, 10},
      {kStaticClassName, 5008, u"Outline Color:", label, 0, 86, 117, 50, 8},
      {kStaticClassName, 5009, u"#000000", label | WS_BORDER, 0, 136, 115, 34, 12},
      {kButtonClassName, kSttShadow, u"Show shadow", check, 0, 14, 134, 70, 10},
      {kButtonClassName, 5032, u"Background", kChild | BS_GROUPBOX, 0, 7, 166, 180, 84},
      {kButtonClassName, kSttBackground, u"Show background", check, 0, 14, 182, 90, 10},
      {kStaticClassName, 5024, u"Color:", label, 0, 14, 204, 40, 8},
      {kStaticClassName, 5023, u"#000000", label | WS_BORDER, 0, 66, 202, 40, 12},
      {kStaticClassName, 5025, u"Opacity (%):", label, 0, 14, 228, 50, 8},
      {kEditClassName, kSttOpacityField, u"", number, 0, 66, 226, 40, 12},
      {kUpDownClassName, kSttOpacitySpin, u"", spin, 0, 106, 226, 10, 12},
      {kButtonClassName, 5031, u"Preview", kChild | BS_GROUPBOX, 0, 194, 7, 299, 243},
      {kButtonClassName, 5034, u"Language", kChild | BS_GROUPBOX, 0, 7, 256, 486, 34},
      {kStaticClassName, 5037, u"Speech Recognition Language:", label, 0, 14, 272, 110, 8},
      {kComboBoxClassName, kSttLanguageList, u"", tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 126, 269, 150, 160},
      {kButtonClassName, kSttUseAsDefault, u"Set as default and do not show this dialog", check, 0, 7, 298, 200, 10},
      {kStaticClassName, 5029, u"", kChild | SS_ETCHEDHORZ, 0, 7, 316, 486, 1},
      {kButtonClassName, IDOK, u"Apply", tab | BS_DEFPUSHBUTTON, 0, 389, 324, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", tab, 0, 443, 324, 50, 14},
  };
  if (transcriptButton) items.push_back({kButtonClassName, 5033, u"Download Transcript", tab, 0, 7, 324, 80, 14});
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.cx = 500;
  table.cy = 344;
  table.caption = u"Speech to Text Subtitles";
  // The table only points into the items, which must stay alive and unchanged until it is
  // compiled.
  table.items = items.data();
  table.itemCount = static_cast<int32_t>(items.size());
  return PlatformCompileDialogTable(table);
}

}  // namespace

// An index outside the table gives null, so callers must check before using the name.
const char16_t* RecognitionLanguageName(int32_t index) {
  return index >= 0 && index < kRecognitionLanguageCount ? kLanguages[index] : nullptr;
}

LSpeechToTextSubtitleDialog::LSpeechToTextSubtitleDialog(const LProject& project, bool withTranscriptButton)
    : transcriptButton(withTranscriptButton), copy_(new LProject) {
  // Everything the dialog changes happens in this copy; the caller's project is only read.
  copy_->CopyFrom(project, true);
  copy_->scratch = true;
  // This gives a base for the style; ReadSettings later overwrites the fields that have a value of
  // their own in the dialog's section.
  style.ReadSettings(u"VideoEffects");
  // The preview shows the sample alone.
  LSubtitleTrack& main = copy_->GetCurrentSequence()->GetMainSubtitleTrack();
  main.name.Clear();
  main.ClearClips();
}

LSpeechToTextSubtitleDialog::~LSpeechToTextSubtitleDialog() = default;

// Loads the dialog's stored style, with a default for each missing value. It must run before
// CreateSample, which copies the style into the sample.
void LSpeechToTextSubtitleDialog::ReadSettings() {
  char16_t face[260] = {};
  // Six characters are "Arial" and its terminating zero. An empty stored name is treated like a
  // missing one.
  if (!ReadSettingString(kSection, u"TextFont", nullptr, face) || !face[0]) std::copy_n(u"Arial", 6, face);
  style.SetFace(face);
  // The default 0 is neither of the weights SetBold writes; the Bold button shows pressed only for
  // exactly 700.
  style.TextWeight = ReadSettingInt(kSection, u"TextBold", 0);
  style.TextUnderline = ReadSettingBool(kSection, u"TextUnderline", false);
  style.TextItalic = ReadSettingBool(kSection, u"TextItalic", false);
  style.TextColor = ReadSettingInt(kSection, u"TextColor", 0xFFFFFF);
  style.TextHeightPercent = ReadSettingInt(kSection, u"TextHeightPercent", 10);
  // The stored value is a percentage, and style keeps it as one although the sample works from 0
  // to 255. Filling the opacity field in OnInitDialog does the conversion.
  style.TextBackOpacity = static_cast<uint8_t>(ReadSettingInt(kSection, u"TextBackgroundOpacity", 100) & 0xFF);
  style.TextBorder = ReadSettingBool(kSection, u"TextHasBorder", false);
  style.TextBorderColor = ReadSettingInt(kSection, u"TextBorderColor", 0);
  style.TextBackground = ReadSettingBool(kSection, u"TextHasBackground", false);
  style.TextBackColor = ReadSettingInt(kSection, u"TextBackgroundColor", 0xFFFFFF);
  style.TextShadow = ReadSettingBool(kSection, u"TextHasShadow", false);
  // Alignments count from 0 in the order of their buttons, so the default 1 is the middle one in
  // both directions.
  style.TextHorizontalAlign = ReadSettingInt(kSection, u"TextHorAlign", 1);
  style.TextVerticalAlign = ReadSettingInt(kSection, u"TextVerAlign", 1);
  useAsDefault = ReadSettingBool(kSection, u"UseAsDefaultSettings", false);
}

// Takes the look from the sample, as that is where the setters put every change. Without a sample
// nothing is written and the result is false.
bool LSpeechToTextSubtitleDialog::SaveSettings() {
  const LSubtitleClip* sample = FindSampleSubtitle();
  if (!sample) return false;
  style = sample->style;
  // Turns 0 to 255 back into a percentage, rounding up: 128 gives 13054 / 255 = 51, and 1 gives 1
  // and not 0. From here on style holds a percentage, while the sample keeps its own scale.
  style.TextBackOpacity = static_cast<uint8_t>((style.TextBackOpacity * 100 + 254) / 255);
  WriteSettingString(kSection, u"TextFont", style.TextFace);
  WriteSettingInt(kSection, u"TextBold", style.TextWeight);
  WriteFlag(u"TextUnderline", style.TextUnderline);
  WriteFlag(u"TextItalic", style.TextItalic);
  WriteSettingInt(kSection, u"TextColor", style.TextColor);
  WriteSettingInt(kSection, u"TextHeightPercent", style.TextHeightPercent);
  WriteSettingInt(kSection, u"TextBackgroundOpacity", style.TextBackOpacity);
  WriteFlag(u"TextHasBorder", style.TextBorder);
  WriteSettingInt(kSection, u"TextBorderColor", style.TextBorderColor);
  WriteFlag(u"TextHasBackground", style.TextBackground);
  WriteSettingInt(kSection, u"TextBackgroundColor", style.TextBackColor);
  WriteFlag(u"TextHasShadow", style.TextShadow);
  WriteSettingInt(kSection, u"TextHorAlign", style.TextHorizontalAlign);
  WriteSettingInt(kSection, u"TextVerAlign", style.TextVerticalAlign);
  WriteFlag(u"UseAsDefaultSettings", useAsDefault);
  return true;
}

// Places the sample at the cursor, for the stored subtitle duration, within the sequence. With a
// duration of 3000 and a length of 10000, cursor 0 gives 0 to 2999 and cursor 5000 gives 5001 to
// 8000. A cursor at or past the end gives an empty range at the end.
void LSpeechToTextSubtitleDialog::SetSampleRange(int64_t cursor) {
  const int64_t length = copy_->GetCurrentSequence()->GetLength();
  const int64_t d = ReadSettingInt(u"Settings", u"SubtitleDuration", 3000);
  const int64_t s = cursor > 0 ? cursor + 1 : cursor;
  markIn = std::min(s, length);
  markOut = std::min(s + d - 1, length);
}

void LSpeechToTextSubtitleDialog::CreateSample(int64_t cursor) {
  auto* sample = new (std::nothrow) LSubtitleClip;
  // Without a sample the dialog still works, but the setters change nothing and SaveSettings
  // returns false.
  if (!sample) return;
  // The marks must be set first, as the offset and length below come from them.
  SetSampleRange(cursor);
  sample->offset = markIn;
  sample->length = sample->out = markOut - markIn;
  LTextStyle look = style;
  // The style carries a text of its own; it is cleared so that only the look reaches the sample.
  look.Text.Clear();
  sample->SetStyle(look);
  // Only the handle is kept, and every later use looks the clip up again, so no pointer into the
  // sequence can go stale.
  sample_ = sample->handle;
  copy_->GetCurrentSequence()->AddMainSubtitleClip(sample);
  sample->SetText(u"Sample Text");
}

LSubtitleClip* LSpeechToTextSubtitleDialog::FindSampleSubtitle() const {
  LSequence* sequence = copy_->GetCurrentSequence();
  // A zero handle means no sample was made, and the search is skipped.
  return sample_ ? sequence->FindSubtitleClip(sequence->GetMainSubtitleTrack().handle, sample_) : nullptr;
}

// The one way the setters reach the sample. When it cannot be found the change is not run at all,
// so the setters need no check of their own.
template <typename Change>
void LSpeechToTextSubtitleDialog::ChangeSample(Change change) {
  if (LSubtitleClip* sample = FindSampleSubtitle()) change(sample->style);
}

// 700 and 400 are the usual bold and normal font weights; OnInitDialog compares with the same 700.
void LSpeechToTextSubtitleDialog::SetBold(bool on) { ChangeSample([&](LTextStyle& s) { s.TextWeight = on ? 700 : 400; }); }
void LSpeechToTextSubtitleDialog::SetItalic(bool on) { ChangeSample([&](LTextStyle& s) { s.TextItalic = on; }); }
void LSpeechToTextSubtitleDialog::SetUnderline(bool on) { ChangeSample([&](LTextStyle& s) { s.TextUnderline = on; }); }
void LSpeechToTextSubtitleDialog::SetFontFace(const std::u16string& face) {
  ChangeSample([&](LTextStyle& s) { s.SetFace(face.c_str()); });
}
// Switch and colour are set together, so a caller that only switches the outline must pass the
// colour to keep.
void LSpeechToTextSubtitleDialog::SetOutline(bool on, int32_t colour) {
  ChangeSample([&](LTextStyle& s) {
    s.TextBorder = on;
    s.TextBorderColor = colour;
  });
}
void LSpeechToTextSubtitleDialog::SetShadow(bool on) { ChangeSample([&](LTextStyle& s) { s.TextShadow = on; }); }
void LSpeechToTextSubtitleDialog::SetBackground(bool on, int32_t colour) {
  ChangeSample([&](LTextStyle& s) {
    s.TextBackground = on;
    s.TextBackColor = colour;
  });
}
void LSpeechToTextSubtitleDialog::SetVerticalAlign(int32_t align) {
  ChangeSample([&](LTextStyle& s) { s.TextVerticalAlign = align; });
}
void LSpeechToTextSubtitleDialog::SetHorizontalAlign(int32_t align) {
  ChangeSample([&](LTextStyle& s) { s.TextHorizontalAlign = align; });
}

// Takes the field's text for checking and its number for use. Text outside 1 to 100 changes
// nothing and gives false, so a half-typed or empty field leaves the last good size in place.
bool LSpeechToTextSubtitleDialog::SetTextSize(const std::u16string& text, int32_t position) {
  if (!IsValidSpinText(text, 1, 100)) return false;
  ChangeSample([&](LTextStyle& s) {
    // This leaves only the change function, and the method still returns true. It also keeps the
    // first filling of the field, which repeats the sample's own size, from writing the editor's
    // setting.
    if (s.TextHeightPercent == position) return;
    s.TextHeightPercent = position;
    // New subtitles of the editor take the same size.
    WriteSettingInt(u"SubtitleSettings", u"TextHeightPercent", position);
  });
  return true;
}

// The percentage becomes the sample's 0 to 255 value. The result tells whether the text was a
// number from 0 to 100; the position is applied in either case.
bool LSpeechToTextSubtitleDialog::SetBackgroundOpacity(const std::u16string& text, int32_t position) {
  const bool valid = IsValidSpinText(text, 0, 100);
  ChangeSample([&](LTextStyle& s) { s.TextBackOpacity = OpacityFromPercent(position); });
  return valid;
}

// The choice is stored at once, apart from SaveSettings, so it stays even when the dialog is
// cancelled.
void LSpeechToTextSubtitleDialog::ChooseLanguage(int32_t index) {
  WriteSettingInt(u"TranscriptDialog", u"SpchRecLang", index);
}

void LSpeechToTextSubtitleDialog::OnInitDialog() {
  // Made after the theme pass: the picture area stays black in either theme.
  CreateDialogControl(this, 5038, kStaticClassName, u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0);
  // The area lies inside the Preview group box, in dialog units; it must be mapped to pixels
  // before the control is moved there.
  LRect area{201, 19, 201 + 285, 19 + 224};
  PlatformMapDialogRect(hwnd, &area);
  MoveDialogItem(this, 5038, area.left, area.top, area.right - area.left, area.bottom - area.top);
  ReadSettings();
  // The sample must exist before the fields are filled below, because their change notices act on
  // it.
  CreateSample(0);
  for (const char16_t* face : kFaces) {
    PlatformSendDlgItemMessage(hwnd, kSttFontList, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(face));
  }
  // A start index of -1 searches the whole list. An empty stored face looks for Arial.
  const int64_t at = PlatformSendDlgItemMessage(hwnd, kSttFontList, CB_FINDSTRINGEXACT, static_cast<uint64_t>(-1),
                                                reinterpret_cast<int64_t>(style.TextFace[0] ? style.TextFace : u"Arial"));
  // A face that is not in the list gives a negative result, and the first entry is shown; the
  // style itself keeps the stored face.
  PlatformSendDlgItemMessage(hwnd, kSttFontList, CB_SETCURSEL, static_cast<uint64_t>(at < 0 ? 0 : at), 0);
  SetCheckBox(this, kSttBold, style.TextWeight == 700);
  SetCheckBox(this, kSttItalic, style.TextItalic);
  SetCheckBox(this, kSttUnderline, style.TextUnderline);
  SetCheckBox(this, kSttOutline, style.TextBorder);
  SetCheckBox(this, kSttShadow, style.TextShadow);
  SetCheckBox(this, kSttBackground, style.TextBackground);
  SetCheckBox(this, kSttUseAsDefault, useAsDefault);
  // The clamp keeps a stored value out of range from checking some other control: 7 would press
  // the third button of the row.
  SetCheckBox(this, kSttAlignTop + std::clamp(style.TextVerticalAlign, 0, 2), 1);
  SetCheckBox(this, kSttAlignLeft + std::clamp(style.TextHorizontalAlign, 0, 2), 1);
  // The ranges match the limits checked in SetTextSize and SetBackgroundOpacity, so the arrows
  // cannot reach a refused value.
  PlatformSendDlgItemMessage(hwnd, kSttSizeSpin, UDM_SETRANGE32, 1, 100);
  PlatformSendDlgItemMessage(hwnd, kSttOpacitySpin, UDM_SETRANGE32, 0, 100);
  // The fields' texts run the setters: the sample takes its opacity on the
  // 0 to 255 scale from the stored percentage.
  PlatformSetDlgItemText(hwnd, kSttOpacityField, DecimalText(style.TextBackOpacity).c_str());
  PlatformSetDlgItemText(hwnd, kSttSizeField, DecimalText(style.TextHeightPercent).c_str());
  for (int32_t i = 0; i < kRecognitionLanguageCount; ++i) {
    PlatformSendDlgItemMessage(hwnd, kSttLanguageList, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(kLanguages[i]));
  }
  // The list is unsorted and filled in table order, so the stored index can be used directly.
  PlatformSendDlgItemMessage(hwnd, kSttLanguageList, CB_SETCURSEL,
                             static_cast<uint64_t>(ReadSettingInt(u"TranscriptDialog", u"SpchRecLang", 0)), 0);
  CenterOnParent(hwnd);
}

// Turns control notices into changes of the sample. The check boxes have already toggled when
// their notice arrives, so the handlers read the new state and do not flip it themselves.
void LSpeechToTextSubtitleDialog::OnCommand(uint16_t id, uint32_t code) {
  auto text = [&](int32_t item) {
    char16_t buffer[260] = {};
    PlatformGetDlgItemText(hwnd, item, buffer, 260);
    return std::u16string(buffer);
  };
  // Reads the leading digits and stops at the first other character: "12a" gives 12 and an empty
  // field 0. The cap at 100000 is applied at each digit, so a long row of digits cannot overflow.
  auto number = [&](const std::u16string& t) {
    int32_t v = 0;
    for (char16_t c : t) {
      if (c < u'0' || c > u'9') break;
      v = std::min(v * 10 + (c - u'0'), 100000);
    }
    return v;
  };
  switch (id) {
    case kSttBold: SetBold(IsCheckBoxChecked(this, id)); break;
    case kSttItalic: SetItalic(IsCheckBoxChecked(this, id)); break;
    case kSttUnderline: SetUnderline(IsCheckBoxChecked(this, id)); break;
    // The colour comes from the dialog's own style, which holds the loaded value, so switching the
    // outline off and on keeps it.
    case kSttOutline: SetOutline(IsCheckBoxChecked(this, id), style.TextBorderColor); break;
    case kSttShadow: SetShadow(IsCheckBoxChecked(this, id)); break;
    case kSttBackground: SetBackground(IsCheckBoxChecked(this, id), style.TextBackColor); break;
    // This flag belongs to the dialog and not to the sample; SaveSettings writes it with the rest.
    case kSttUseAsDefault: useAsDefault = IsCheckBoxChecked(this, id); break;
    case kSttSizeField:
      // Edit fields report other events too, such as focus changes; only a change of text counts.
      // Typing, the spin arrows and the filling in OnInitDialog all arrive this way.
      if (code == EN_CHANGE) SetTextSize(text(id), number(text(id)));
      break;
    case kSttOpacityField:
      if (code == EN_CHANGE) SetBackgroundOpacity(text(id), number(text(id)));
      break;
    case kSttFontList:
      if (code == CBN_SELCHANGE) SetFontFace(text(id));
      break;
    case kSttLanguageList:
      if (code == CBN_SELCHANGE) {
        ChooseLanguage(static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, id, CB_GETCURSEL, 0, 0)));
      }
      break;
    default:
      if (id >= kSttAlignTop && id < kSttAlignTop + 3) {
        // Makes the row behave like radio buttons: the clicked one is checked and the others
        // cleared. Clicking the pressed button, which had just unchecked itself, checks it again.
        for (int32_t i = 0; i < 3; ++i) SetCheckBox(this, kSttAlignTop + i, kSttAlignTop + i == id);
        // The three ids are consecutive, so the distance from the first is the alignment value, 0
        // to 2. Their order must follow the values.
        SetVerticalAlign(id - kSttAlignTop);
      } else if (id >= kSttAlignLeft && id < kSttAlignLeft + 3) {
        for (int32_t i = 0; i < 3; ++i) SetCheckBox(this, kSttAlignLeft + i, kSttAlignLeft + i == id);
        SetHorizontalAlign(id - kSttAlignLeft);
      }
      break;
  }
}

// Enables the controls that matter only while the outline or the background is switched on. The
// ids of each group must stay in one run, as whole ranges are switched.
void LSpeechToTextSubtitleDialog::OnUpdateControls() {
  if (!hwnd) return;
  EnableDialogItemRange(this, 5008, 5009, IsCheckBoxChecked(this, kSttOutline));
  EnableDialogItemRange(this, 5023, 5027, IsCheckBoxChecked(this, kSttBackground));
}

// Runs the dialog and gives true only when it was accepted. Otherwise the caller's style is left
// untouched; a null style is allowed when only the answer matters.
bool ShowSpeechToTextSubtitleDialog(const LProject& project, PlatformWindow owner, bool transcriptButton,
                                    LTextStyle* style) {
  LSpeechToTextSubtitleDialog dialog(project, transcriptButton);
  dialog.darkTheme = 0;
  // The compiled template must stay alive for the whole modal call below.
  const std::vector<uint8_t> bytes = SpeechTemplate(transcriptButton);
  // The pointer is cast to LWindowBase before it becomes an integer, because the receiving
  // procedure can only turn it back into the type that went in; a base class may lie at another
  // address than the dialog.
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                                        reinterpret_cast<int64_t>(static_cast<LWindowBase*>(&dialog)));
  // A dialog that could not be created does not return IDOK either, so it counts as not accepted.
  if (result != IDOK || dialog.cancelled) return false;
  if (style) *style = dialog.style;
  return true;
}
