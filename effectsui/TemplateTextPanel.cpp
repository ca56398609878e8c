/*
 * Turns a title clip's template type and parameters into a column of labels, text fields and a
 * font list, and reports edits to an owner window. A table or the numbered credit parameters give
 * a list of rows; CreateControls makes one window per row and remembers the fields by control id.
 * An edit updates the remembered text and marks the field pending, and the commit code then sends
 * each pending text with its parameter name. The control ids tie these steps together, so rows
 * must keep the ids they were given.
 */
#include "effectsui/TemplateTextPanel.h"

#include <algorithm>
#include <string>

#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"

namespace {

// Both ends of the range are included; the names are parameter names in the order the fields
// appear from top to bottom.
struct LTemplateFields {
  int32_t first, last;
  std::vector<const char16_t*> names;
};

// The ranges do not overlap, which matters because TemplateTextRows adds the fields of each range
// that matches. Types 13 to 16 are missing because their rows come from AddCredits, and 17 to 29
// because they have no fields.
const LTemplateFields kFields[] = {
    {0, 0, {u"TitleText", u"SubtitleText"}},
    {1, 1, {u"TopText", u"BottomLeftText", u"BottomRightText"}},
    {2, 2, {u"TitleText", u"SubtitleText", u"CaptionText"}},
    {3, 3, {u"TitleText", u"SubtitleText", u"DescriptionText"}},
    {4, 4, {u"HeaderText", u"TitleText", u"SubtitleText"}},
    {5, 5, {u"HeaderText", u"SubtitleText"}},
    {6, 6, {u"HeaderLeftText", u"HeaderRightText", u"SubtitleText"}},
    {7, 8, {u"HeaderText", u"SubtitleText"}},
    {9, 10, {u"1stTitleText", u"2ndTitleText", u"ChannelText", u"SloganText"}},
    {11, 11, {u"ChannelText", u"SloganText", u"VideoTitleText"}},
    {12, 12, {u"1stTitleText", u"2ndTitleText", u"ChannelText", u"SloganText"}},
    {30, 30, {u"LeftTitle", u"RightTitle", u"HeaderText", u"SubtitleText"}},
    {31, 31, {u"HeaderText", u"1stTitle", u"CaptionText", u"2ndTitle", u"SubtitleText"}},
    {32, 32, {u"LeftTitle", u"RightTitle", u"LeftSubtitleText", u"RightSubtitleText"}},
    {33, 33, {u"Header", u"Title", u"Subtitle"}},
    {34, 34, {u"Header", u"Subtitle", u"Title"}},
    {35, 35, {u"Header", u"Title", u"Subtitle"}},
    {36, 36, {u"TitleText", u"SubtitleText"}},
    {37, 37, {u"Title", u"Subtitle"}},
    {38, 39, {u"1stTitle", u"2ndTitle"}},
    {40, 40, {u"HeaderText", u"DateText", u"LeftTitle", u"RightTitle", u"SubtitleText"}},
    {41, 41, {u"Name", u"Title", u"Header", u"Date", u"Place"}},
    {42, 42, {u"Header", u"Title", u"Name1", u"Caption", u"Name2", u"Date", u"Place"}},
    {43, 43, {u"DateText", u"HeaderText", u"LeftTitle", u"RightTitle", u"SubtitleText"}},
    {44, 44, {u"LeftTitle", u"RightTitle", u"SubtitleText", u"DateText"}},
    {45, 45, {u"Header", u"Name", u"Title", u"Date", u"Place"}},
    {46, 46, {u"Place", u"Date", u"Header", u"Name", u"Title"}},
    {47, 47, {u"Title", u"Date", u"Place"}},
    {48, 48, {u"Header", u"Title", u"Date", u"Place"}},
    {49, 49, {u"Header", u"Title", u"Date"}},
    {50, 50, {u"1stTitle", u"2ndTitle"}},
    {51, 51, {u"Header", u"Title", u"Date"}},
    {52, 55, {u"Title", u"Subtitle"}},
};

bool IsCreditType(int32_t type) { return type >= 13 && type <= 16; }
bool IsEmptyType(int32_t type) { return (type >= 17 && type <= 29) || type > 55 || type < 0; }

// The name brings its own trailing space, so "CreditTitle " and 0 give the key "CreditTitle 0".
std::u16string Numbered(const char16_t* name, int64_t i) {
  const std::string n = std::to_string(i);
  return name + std::u16string(n.begin(), n.end());
}

// Treats a missing parameter like an empty one, so callers can test the first character without a
// null check.
const char16_t* Value(const LStringMap& params, const std::u16string& name) {
  const char16_t* v = params.Get(name.c_str(), nullptr);
  return v ? v : u"";
}

void AddField(std::vector<LTemplateTextRow>& rows, const LStringMap& params, const std::u16string& name) {
  const char16_t* v = params.Get(name.c_str(), nullptr);
  // A parameter that is missing shows "Default Text", while one that is present but empty shows an
  // empty field. The id is 1100 plus the number of rows so far, which keeps ids unique as long as
  // rows are only appended.
  rows.push_back({kFirstTitleFieldId + static_cast<int32_t>(rows.size()), false, name, v ? v : u"Default Text"});
}

void AddCredits(std::vector<LTemplateTextRow>& rows, int32_t type, const LStringMap& params) {
  const char16_t* last = params.Get(u"LastCreditID", nullptr);
  // A missing or empty "LastCreditID" counts as 0, so credit 0 is still looked at; a negative one
  // gives no rows.
  const int64_t n = last && last[0] ? params.GetInt(u"LastCreditID", 0) : 0;
  if (n < 0) return;
  // A huge "LastCreditID" would make controls without end: the walk stops
  // after the first kMostCreditIndexes indexes.
  const int64_t end = std::min<int64_t>(n, kMostCreditIndexes - 1);
  int32_t shown = 0;
  for (int64_t i = 0; i <= end; ++i) {
    const std::u16string title = Numbered(u"CreditTitle ", i), name = Numbered(u"CreditName ", i);
    const bool media = Value(params, Numbered(u"MediaFilePath ", i))[0] != 0;
    // Types 13 and 14 keep a credit that has nothing but a media file, while types 15 and 16 need
    // a title or a name.
    const bool empty = !Value(params, title)[0] && !Value(params, name)[0] && (type > 14 || !media);
    if (empty) continue;
    // Counts the credits shown, not their indexes: with 0 and 2 filled and 1 empty the labels read
    // "Credit 1:" and "Credit 2:", but the second one's fields keep the names "CreditTitle 2" and
    // "CreditName 2".
    const std::string number = std::to_string(++shown);
    rows.push_back({kFirstTitleFieldId + static_cast<int32_t>(rows.size()), true, u"",
                    u"Credit " + std::u16string(number.begin(), number.end()) + u":"});
    AddField(rows, params, title);
    AddField(rows, params, name);
  }
}

}  // namespace

std::vector<LTemplateTextRow> TemplateTextRows(int32_t templateType, const LStringMap& params) {
  std::vector<LTemplateTextRow> rows;
  if (IsCreditType(templateType)) {
    AddCredits(rows, templateType, params);
    return rows;
  }
  for (const LTemplateFields& f : kFields)
    if (templateType >= f.first && templateType <= f.last)
      for (const char16_t* name : f.names) AddField(rows, params, name);
  return rows;
}

// Goes by the type number alone, so the credit types 13 to 16 have a font family even when no
// credit is filled in.
bool TemplateHasFontFamily(int32_t templateType) { return !IsEmptyType(templateType) && templateType != 40; }

LTemplateTextPanel::~LTemplateTextPanel() { DestroyControls(); }

void LTemplateTextPanel::CreateControls(PlatformWindow hostWindow, int32_t titleType, int32_t type,
                                        const LStringMap& params) {
  if (titleType != 17) return;
  host = hostWindow;
  templateType = type;
  // Comes after host and templateType are stored, so the panel knows its type even when it has no
  // controls.
  if (IsEmptyType(type)) return;
  int32_t y = 7;
  for (const LTemplateTextRow& row : TemplateTextRows(type, params)) {
    const uint32_t style = WS_CHILD | WS_VISIBLE | (row.label ? SS_LEFT : WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL);
    controls.push_back(PlatformCreateWindow(0, row.label ? kStaticClassName : kEditClassName, row.text.c_str(), style,
                                            7, y, 240, row.label ? 16 : 22, host, static_cast<uint64_t>(row.id),
                                            nullptr));
    // Each step is the control's height plus a gap: 16 + 2 for a label and 22 + 4 for a field. A
    // first credit has its label at 7, its title at 25 and its name at 51, and the next label is
    // at 77.
    y += row.label ? 18 : 26;
    if (row.label)
      creditLabels.push_back(row.id);
    else
      fields.push_back({row.id, row.name, row.text});
  }
  if (TemplateHasFontFamily(type)) {
    const char16_t* family = params.Get(u"FontFamily", u"");
    // Limited to 259 characters, so that this family and its terminator fit the 260-character
    // buffer OnCommand reads the selection into.
    fontFamily = std::u16string(family).substr(0, 259);
    const PlatformWindow font =
        PlatformCreateWindow(0, kComboBoxClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 7, y + 4,
                             240, 200, host, kTitleFontSelector, nullptr);
    controls.push_back(font);
    if (!fontFamily.empty()) {
      PlatformSendMessage(font, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(fontFamily.c_str()));
      PlatformSendMessage(font, CB_SETCURSEL, 0, 0);
    }
  }
}

bool LTemplateTextPanel::OnCommand(uint16_t id, uint32_t code, PlatformWindow owner) {
  for (LField& field : fields) {
    if (field.id != id) continue;
    // Other notifications from a field are taken too, but change nothing.
    if (code != EN_CHANGE) return true;
    char16_t text[4096] = {};
    PlatformGetDlgItemText(host, id, text, 4096);
    // Marked even when the text turns out the same; the comparison below only decides whether the
    // owner is told of a change. The text itself goes out with the commit code.
    field.pending = true;
    if (field.text != text) {
      field.text = text;
      if (owner) PlatformSendMessage(owner, kTitleFieldMessage, 0, 0);
    }
    return true;
  }
  if (id != kTitleFontSelector || code != CBN_SELCHANGE) return false;
  const PlatformWindow font = PlatformGetDlgItem(host, kTitleFontSelector);
  const int64_t at = PlatformSendMessage(font, CB_GETCURSEL, 0, 0);
  char16_t name[260] = {};
  if (at >= 0) PlatformSendMessage(font, CB_GETLBTEXT, static_cast<uint64_t>(at), reinterpret_cast<int64_t>(name));
  // Choosing the family that is already set sends nothing and is reported as not taken.
  if (fontFamily == name) return false;
  fontFamily = name;
  if (!TemplateHasFontFamily(templateType)) return false;
  if (owner)
    PlatformSendMessage(owner, kTitleFontMessage, reinterpret_cast<uint64_t>(fontFamily.c_str()),
                        reinterpret_cast<int64_t>(u"FontFamily"));
  return true;
}

void LTemplateTextPanel::OnCommitCommand(uint32_t code, PlatformWindow owner) {
  if (code != kTitleCommitCode) return;
  for (LField& field : fields) {
    if (!field.pending) continue;
    // Cleared before the message is sent, so a commit that arrives while the owner is handling it
    // does not send the same text again.
    field.pending = false;
    if (owner)
      PlatformSendMessage(owner, kTitleFieldMessage, reinterpret_cast<uint64_t>(field.text.c_str()),
                          reinterpret_cast<int64_t>(field.name.c_str()));
  }
}

void LTemplateTextPanel::DestroyControls() {
  for (PlatformWindow w : controls)
    if (w && PlatformIsWindow(w)) PlatformDestroyWindow(w);
  // Emptying the list lets the destructor call this again after an earlier call without touching
  // old handles.
  controls.clear();
}
