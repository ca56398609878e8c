// Template form field bindings, integer parameter controls, the star
// rating, and the font and colour-scheme choosers.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ElementDoubles.h"
#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "base/text/Strings.h"
#include "effects/EffectParam.h"
#include "platform/gdi/Fonts.h"
#include "ui/control/FontSchemeCombos.h"
#include "ui/control/FormFieldBindings.h"
#include "ui/control/IntegerParamControl.h"
#include "ui/control/RatingControl.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/window/StandardControlCreation.h"
#include "ui/window/WindowBase.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"

namespace {

// An input element answering the form's requests from fixed values.
class LFieldDouble : public LElement {
 public:
  LFieldDouble(LPanel* parent, int32_t id) : LElement(parent, id, LFloatRect{0, 0, 10, 10}) {}
  void Paint(LDrawContext&) override {}
  // Requests work the way the bindings use them: the value member holds the address the answer is
  // written to, and a result of 1 means it was answered. A code that is not listed goes to the
  // base class, so the double still behaves as an ordinary element.
  int32_t HandleRequest(LElementRequest& request) override {
    // Copies the answer only if the caller gave an address, but reports 1 either way, so a caller
    // may ask just whether the request is supported.
    auto put = [&](const void* v, size_t n) {
      if (request.value) std::memcpy(reinterpret_cast<void*>(request.value), v, n);
      return 1;
    };
    switch (request.code) {
      case 0x24000401: reinterpret_cast<LStringW*>(request.value)->Assign(text.c_str()); return 1;
      // This form is cut to 259 units and copied with its terminator, so at most 260 units or 520
      // bytes are written. The Assign form above passes on the whole text.
      case 0x08000402: {
        std::u16string shortText = text.substr(0, 259);
        return put(shortText.c_str(), (shortText.size() + 1) * 2);
      }
      case 0x0C000BD1: { int32_t n = static_cast<int32_t>(text.size()); return put(&n, 4); }
      case 0x0C000402: return put(&intValue, 4);
      // Without a range the limit requests return 0 and leave the caller's variable untouched,
      // which is how a field says it has no minimum or maximum.
      case 0x0C000406: return hasRange ? put(&intMin, 4) : 0;
      case 0x0C000405: return hasRange ? put(&intMax, 4) : 0;
      case 0x28000401: return put(&doubleValue, 8);
      case 0x28000402: return hasRange ? put(&doubleMax, 8) : 0;
      case 0x28000403: return hasRange ? put(&doubleMin, 8) : 0;
      case 0x18000402: return put(&checked, 1);
      case 0x14000401: return put(&colour, 4);
      case 0x0C0009DD: return put(&option, 4);
      default: return LElement::HandleRequest(request);
    }
  }
  // The text and the numbers are independent: setting text does not change intValue or
  // doubleValue, so a test has to set each one that its binding reads.
  std::u16string text;
  int32_t intValue = 0, intMin = 0, intMax = 0, option = -1;
  double doubleValue = 0, doubleMin = 0, doubleMax = 0;
  bool hasRange = true;
  uint8_t checked = 0;
  uint32_t colour = 0;
};

// A form that keeps each bubble as "id:message" text in place of showing it, so one comparison
// checks the field, the wording and the number of bubbles.
class LFormDouble : public element_test::LTestHost {
 public:
  void ShowChildBubble(int32_t childId, const char16_t* text) override {
    // Each UTF-16 unit is narrowed to one char, which is exact for the ASCII messages compared
    // here.
    shown.push_back(std::to_string(childId) + ":" + std::string(text, text + std::char_traits<char16_t>::length(text)));
  }
  LFieldDouble* Field(int32_t id) { return static_cast<LFieldDouble*>(AddChild(new LFieldDouble(this, id))); }
  std::vector<std::string> shown;
};

// A null text gives an empty string. Units are cut to one byte, so use it only on ASCII results.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

TEST(FormFieldBindings, RulesShowTheirMessageAtTheField) {
  LFormDouble form;
  LFieldDouble* field = form.Field(7);
  // The value is set apart from the text. The "empty" row holds 50 with a maximum of 10 and still
  // expects only the empty message, so emptiness is tested before the limits and one failure shows
  // one bubble.
  struct Case {
    const char* name;
    std::u16string text;
    int32_t value, minimum, maximum;
    bool ok;
    const char* message;
  } integers[] = {
      {"empty", u"", 50, 1, 10, false, "7:Input cannot be empty"},
      {"below", u"0", 0, 1, 10, false, "7:Minimum input: 1"},
      {"above", u"11", 11, 1, 10, false, "7:Maximum input: 10"},
      {"inside", u"5", 5, 1, 10, true, ""},
  };
  for (const Case& c : integers) {
    form.shown.clear();
    field->text = c.text, field->intValue = c.value, field->intMin = c.minimum, field->intMax = c.maximum;
    LIntegerFieldBinding binding(7, u"count");
    EXPECT_EQ(binding.Validate(&form), c.ok) << c.name;
    EXPECT_EQ(form.shown, c.ok ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.name;
  }

  form.shown.clear();
  // 3 is above 2.5. The limit appears in the message as 2.5, without the padding zeros that Store
  // writes for a decimal.
  field->text = u"3", field->doubleValue = 3, field->doubleMin = 0, field->doubleMax = 2.5;
  EXPECT_FALSE(LDecimalFieldBinding(7, u"d").Validate(&form));
  EXPECT_EQ(form.shown, std::vector<std::string>{"7:Maximum input: 2.5"});

  form.shown.clear();
  // Six characters against a limit of 5, and the message names both numbers.
  field->text = u"abcdef";
  EXPECT_FALSE(LTextFieldBinding(7, u"t", 5, true).Validate(&form));
  EXPECT_EQ(form.shown,
            std::vector<std::string>{"7:Your number of characters should not be more than 5. Current: 6 chars"});
  field->text = u"";
  // The last argument decides whether an empty text passes: true accepts it here, while false
  // below yields the "valid input" message.
  EXPECT_TRUE(LTextFieldBinding(7, u"t", 5, true).Validate(&form));
  form.shown.clear();
  EXPECT_FALSE(LTextFieldBinding(7, u"t", 0, false).Validate(&form));
  EXPECT_FALSE(LTextFieldBinding(99, u"t", 0, false).Validate(&form));  // no such element
  EXPECT_EQ(form.shown, (std::vector<std::string>{"7:Please enter a valid input", "99:Please enter a valid input"}));

  form.shown.clear();
  // The double's option is still its initial -1, which counts as nothing selected.
  LOptionFieldBinding option(7, u"o");
  EXPECT_FALSE(option.Validate(&form));
  EXPECT_EQ(form.shown, std::vector<std::string>{"7:Please select an option"});
}

TEST(FormFieldBindings, StoresTextForms) {
  LFormDouble form;
  LFieldDouble* field = form.Field(3);
  field->colour = 0x0080FF;  // COLORREF of red 255, green 128, blue 0
  field->checked = 1;
  field->intValue = -12;
  field->doubleValue = 2.5;
  field->text = u"Title";
  field->option = 2;
  LStringMap map;
  LColourFieldBinding(3, u"colour").Store(&form, &map);
  LBooleanFieldBinding(3, u"flag").Store(&form, &map);
  LIntegerFieldBinding(3, u"number").Store(&form, &map);
  LDecimalFieldBinding(3, u"decimal").Store(&form, &map);
  LTextFieldBinding(3, u"text", 0, true).Store(&form, &map);
  // No element has id 44. Store still writes an entry, "0", so the map has a key for every binding
  // that was stored.
  LIntegerFieldBinding(44, u"missing").Store(&form, &map);
  LOptionFieldBinding option(3, u"choice");
  // The field answers 2, and the text stored is that of the entry whose first member is 2, not the
  // number itself.
  option.options = {{1, false, u"one"}, {2, false, u"two"}};
  option.Store(&form, &map);
  // A COLORREF keeps red in its lowest byte, so 0x0080FF has to be turned round to give the text
  // order red, green, blue: ff, 80, 00.
  EXPECT_EQ(Narrow(map.Get(u"colour", u"?")), "ff8000");
  EXPECT_EQ(Narrow(map.Get(u"flag", u"?")), "1");
  EXPECT_EQ(Narrow(map.Get(u"number", u"?")), "-12");
  EXPECT_EQ(Narrow(map.Get(u"decimal", u"?")), "2.500000");
  EXPECT_EQ(Narrow(map.Get(u"text", u"?")), "Title");
  EXPECT_EQ(Narrow(map.Get(u"missing", u"?")), "0");
  EXPECT_EQ(Narrow(map.Get(u"choice", u"?")), "two");
  char16_t caption[260];
  EXPECT_EQ(Narrow(FormatCustomCaption(caption)), "Custom...");
}

TEST(FormFieldBindings, TemplateLimitsSaturateInsteadOfWrapping) {
  // 4294967301 is 2^32 + 5 and would wrap to 5 in 32 bits; it has to come out as the largest
  // int32_t. A text with no number in it gives the fallback, 77 here. The lowest value is spelled
  // -2147483647 - 1 because 2147483648 does not fit an int.
  struct Case {
    const char16_t* text;
    int32_t expected;
  } cases[] = {{u"5", 5},           {u" -12", -12},         {u"99999999999999999999", 2147483647},
               {u"-99999999999", -2147483647 - 1}, {u"4294967301", 2147483647}, {u"abc", 77}, {u"", 77}};
  for (const Case& c : cases) EXPECT_EQ(ParseFieldLimit(c.text, 77), c.expected) << Narrow(c.text);
}

TEST(IntegerParamControl, RangesAreCheckedAndValuesClamped) {
  // A row is valid when the span from minimum to maximum is above zero and fits an int32_t, and
  // the initial value lies inside it. From -2147483647 to 0 the span is 2147483647 and passes;
  // from -1 to 2147483647 it is 2^31 and is rejected although both ends fit.
  struct Case {
    int64_t minimum, maximum, initial;
    bool valid;
  } cases[] = {
      {5, 5, 5, false},          {0, 10, 3, true},        {0, 10, 11, false},
      {-2147483647LL, 0, 0, true}, {-2147483648LL, 0, 0, false}, {-1, 2147483647LL, 0, false},
      {0, 2147483648LL, 0, false},
  };
  for (const Case& c : cases) {
    int32_t bound = 0;
    LIntegerParamControl control(&bound, u"Size", c.minimum, c.maximum, c.initial);
    // A rejected range leaves both limits at 0, so one limit other than 0 shows it was accepted.
    // This works because each valid row has such a limit.
    EXPECT_EQ(control.maximum != 0 || control.minimum != 0, c.valid) << c.minimum << ".." << c.maximum;
    if (!c.valid) {
      EXPECT_EQ(control.initial, 0);
    }
  }
  int32_t bound = 0;
  LIntegerParamControl control(&bound, u"Size", 0, 10, 3);
  // Clamping works in both directions. ApplyValue writes 15 to the bound variable as 10, and
  // RefreshValue reads the -4 put there from outside as 0. Only one update is counted over the two
  // calls.
  control.current = 15;
  control.ApplyValue();
  EXPECT_EQ(bound, 10);
  bound = -4;
  control.RefreshValue();
  EXPECT_EQ(control.current, 0);
  EXPECT_EQ(control.updates, 1);

  // The form for a 64-bit count takes only the variable and brings its own label and a starting
  // value of 1. The variable stays 0 until ApplyValue writes to it.
  int64_t frames = 0;
  LIntegerParamControl count(&frames);
  EXPECT_EQ(count.label, u"Frame Count");
  EXPECT_EQ(count.current, 1);
  count.ApplyValue();
  EXPECT_EQ(frames, 1);

  // The record holds doubles while the control holds integers: 7.9 becomes 7, cut and not rounded,
  // and the applied 12 goes back as 12.0.
  LEffectParam param(0, 0.0, 7.9, 1.0, 20.0);
  LIntegerParamControl fromRecord(&param, u"Amount");
  EXPECT_EQ(fromRecord.initial, 7);
  fromRecord.current = 12;
  fromRecord.ApplyValue();
  EXPECT_EQ(param.value, 12.0);
}

TEST(RatingControl, ThePointerGivesTheStarsItIsOver) {
  LRatingControl rating;
  CreateRatingControl(&rating, nullptr);
  ASSERT_EQ(rating.cellWidth, 16);
  // The results follow x / 16 + 1 with division towards zero, capped at 5. So -15 / 16 is 0 and
  // still gives one star, -17 / 16 is -1 and gives none, and 79 / 16 is 4 and gives five.
  struct Case {
    int32_t x, stars;
  } cases[] = {{-15, 1}, {0, 1}, {15, 1}, {16, 2}, {79, 5}, {500, 5}, {-17, 0}};
  for (const Case& c : cases) EXPECT_EQ(rating.RatingAt(c.x), c.stars) << c.x;
  // Pressing at 40 sets 40 / 16 + 1 = 3. Moving to 70 changes only hoverValue, to 5. Releasing at
  // -3 sets 1. The press and the release account for the two commands, so the move sends none.
  rating.OnLButtonDown(40, 3);
  rating.OnMouseMove(70, 3);
  EXPECT_EQ(rating.hoverValue, 5);
  EXPECT_EQ(rating.value, 3);
  rating.OnLButtonUp(-3, 3);
  EXPECT_EQ(rating.value, 1);
  EXPECT_EQ(rating.commands, 2);
}

TEST(FontSchemeCombos, SchemeStripsAndRowColours) {
  const uint32_t colours[9] = {0x0000FF, 0x00FF00, 0xFF0000, 1, 2, 3, 4, 5, 6};
  LImageBuffer strip;
  ASSERT_TRUE(BuildColorSchemeStrip(colours, 9, &strip));
  EXPECT_EQ(strip.width, 67);
  EXPECT_EQ(strip.height, 8);
  // Row 3 lies inside the strip's 8 rows. A pixel has four bytes with blue first, so offset 1 is
  // green and offset 2 is red, whereas the colours passed in are COLORREFs with red lowest.
  const uint8_t* row = strip.GetBits() + strip.Strides().s0 * 3;
  EXPECT_EQ(row[4 * 1 + 2], 255);   // the first swatch is red
  EXPECT_EQ(row[4 * 11 + 2], 0);    // the black gap
  EXPECT_EQ(row[4 * 12 + 1], 255);  // the second is green
  EXPECT_FALSE(BuildColorSchemeStrip(colours, 0, &strip));

  uint32_t text = 0, background = 0, plainText = 0, plainBackground = 0;
  // Two calls that differ only in the second argument are compared, so the check holds whatever
  // the dark background value is.
  FontComboRowColours(true, true, false, &text, &background);
  FontComboRowColours(true, false, false, &plainText, &plainBackground);
  EXPECT_EQ(background, plainBackground);  // the selected dark row is not highlighted
  EXPECT_EQ(text, 0xFFFFFFu);
  ColorSchemeRowColours(true, true, &text, &background);
  EXPECT_EQ(background, 0x404040u);

  // The combo has no owner window here, so this covers the item list alone. Strips are looked up
  // by the item's number, and an item with no colours has none.
  LColorSchemeCombo combo(nullptr);
  combo.AddItem(LColorSchemeItem(u"Warm", 4, colours, 9));
  combo.AddItem(LColorSchemeItem(u"None", 5, nullptr, 0));
  EXPECT_NE(combo.StripOf(4), nullptr);
  EXPECT_EQ(combo.StripOf(5), nullptr);
}

// fc-list judges the faces under the program's own font configuration.
TEST(FontSchemeCombos, TheFontComboListsTheFacesFcListKnows) {
  ScratchFolder folder;
  WriteBytes(folder.Native("fonts.conf"), PlatformFontConfigText());
  // Has to be set before fc-list starts, because the child process takes its environment from this
  // one and must read the same configuration as the program.
  ScopedEnv env("FONTCONFIG_FILE", folder.Native("fonts.conf"));
  std::string listed = ProgramOutput({"/usr/bin/fc-list", ":", "family"});
  std::vector<std::u16string> expected;
  std::istringstream lines(listed);
  std::string line;
  while (std::getline(lines, line)) {
    // fc-list separates a face's family names by commas, and only the first is kept. With no
    // comma, find returns npos and substr takes the whole line.
    std::string family = line.substr(0, line.find(','));
    // Names starting with '@' or '.' are left out of the expected list, so the combo must leave
    // them out too.
    if (family.empty() || family[0] == '@' || family[0] == '.') continue;
    expected.emplace_back(family.begin(), family.end());
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first. It also fixes
  // the order in which the combo's faces are expected.
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  ASSERT_FALSE(expected.empty()) << listed;
  LFontComboFaces faces;
  ListFontComboFaces(&faces);
  EXPECT_EQ(faces.faces, expected);
  // symbol runs parallel to faces, one flag for each face at the same index.
  EXPECT_EQ(faces.symbol.size(), faces.faces.size());
}

}  // namespace

namespace {

// A dialog that tests itself: OnInitDialog fills both combos, OnFirstShow reads them back through
// window messages into plain members and then closes the dialog. The test examines those members
// after the modal call returns.
class LFontComboDialog : public LWindow {
 public:
  void OnInitDialog() override {
    CreateComboBoxControl(this, 300);
    SetupFontComboBox(&faces, 300, this);
    scheme.AddItem(LColorSchemeItem(u"Cool", 8, kColours, 3));
    scheme.Attach(301);
  }
  void OnFirstShow() override {
    PlatformWindow combo = PlatformGetDlgItem(hwnd, 300);
    count = static_cast<int32_t>(PlatformSendMessage(combo, CB_GETCOUNT, 0, 0));
    // The item data of a font row is its symbol flag, so the sum is the number of symbol faces,
    // which the test compares with a count over faces.symbol.
    for (int32_t i = 0; i < count; ++i) symbols += static_cast<int32_t>(PlatformSendMessage(combo, CB_GETITEMDATA, i, 0));
    schemeData = static_cast<int32_t>(PlatformSendMessage(PlatformGetDlgItem(hwnd, 301), CB_GETITEMDATA, 0, 0));
    // Without this command nothing would end the modal loop and the test would hang.
    PlatformSendMessage(hwnd, WM_COMMAND, IDOK, 0);
  }
  static constexpr uint32_t kColours[3] = {0xFF, 0xFF00, 0xFF0000};
  LFontComboFaces faces;
  LColorSchemeCombo scheme{this};
  int32_t count = 0, symbols = 0, schemeData = 0;
};

TEST(FontSchemeCombos, CombosAreFilledWithTheirRowsData) {
  PlatformStartVirtualTime();
  LFontComboDialog dialog;
  EXPECT_TRUE(RunModalTemplateDialog(&dialog, 0, 40, 20));
  PlatformStopVirtualTime();
  EXPECT_EQ(dialog.count, static_cast<int32_t>(dialog.faces.faces.size()));
  // Counted from the flags and not from the windows, which are gone by now; the dialog object
  // still holds what it read.
  int32_t symbols = 0;
  for (bool s : dialog.faces.symbol) symbols += s ? 1 : 0;
  EXPECT_EQ(dialog.symbols, symbols);
  EXPECT_EQ(dialog.schemeData, 8);
}

}  // namespace
