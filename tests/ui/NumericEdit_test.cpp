/*
 * Tests a numeric edit field at three levels: formatting a double, judging typed text, and working
 * inside a dialog beside an up-down control. The dialog tests compile a two-item table, and the
 * dialog's init step attaches the field to those controls, so each test starts with a field that
 * is already connected. Text is then put into the edit, and a step is made either directly or
 * through the notification an up-down sends. The last test checks the dark replacement drawn in
 * place of the up-down.
 */
#include "ui/dark/NumericEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/WindowBase.h"

namespace {

// Keeps just the low byte of each unit, which is enough for the ASCII texts compared here. The
// text must end in a null.
std::string Narrow(const char16_t* text) {
  std::string s;
  for (; *text; ++text) s.push_back(static_cast<char>(*text));
  return s;
}

TEST(NumberEditFormat, MatchesTheCLibraryForRandomValues) {
  // The fixed seed gives the same sequence on every run with a given standard library, so a
  // failure can be repeated.
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12), decimals(0, 10);
  LNumberEdit field;
  for (int i = 0; i < 10000; ++i) {
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    // With three decimals these sit next to a rounding tie: 1.234 becomes 1.2345, and the binary
    // value just above or below it decides the last digit.
    if (i % 10 == 0) value = std::round(value * 1000.0) / 1000.0 + 0.0005;  // halfway cases
    // Values this near zero are left to the next test: snprintf keeps the minus sign of a tiny
    // negative number, while the field is expected to drop it.
    if (std::fabs(value) <= 0x1p-52) continue;
    field.decimals = static_cast<uint8_t>(decimals(random));
    char16_t text[260];
    const int32_t n = field.FormatValue(value, text);
    char expected[300];
    std::snprintf(expected, sizeof expected, "%.*f", field.decimals, value);
    ASSERT_EQ(Narrow(text), expected) << value << " with " << int{field.decimals};
    // The returned length leaves out the terminating null.
    ASSERT_EQ(static_cast<size_t>(n), std::string(expected).size());
  }
}

TEST(NumberEditFormat, ZeroHasAsManyZerosAsDecimalsAndNoSign) {
  const struct {
    double value;
    uint8_t decimals;
    std::string expected;
  } cases[] = {
      {0.0, 0, "0"},
      {-0.0, 2, "0.00"},
      {1e-17, 3, "0.000"},
      {-1e-17, 10, "0.0000000000"},
      {0.0, 255, "0." + std::string(255, '0')},
  };
  LNumberEdit field;
  for (const auto& c : cases) {
    field.decimals = c.decimals;
    // The longest case needs 258 units: "0.", 255 zeros and the null.
    char16_t text[260];
    field.FormatValue(c.value, text);
    EXPECT_EQ(Narrow(text), c.expected) << int{c.decimals};
  }
}

TEST(NumberEditText, ValidTextsAreDigitsWithOnePointAndALeadingMinus) {
  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"1.5", true}, {u"-6", true}, {u"-", true},     {u".", true},      {u"", false},
      {u"1.2.3", false}, {u"1e5", false}, {u"--1", false}, {u"1-", false}, {u" 1", false},
  };
  // A lone minus or point passes although it is no number yet, since it can be the start of one;
  // empty text does not pass.
  for (const auto& c : cases) EXPECT_EQ(IsNumberFieldText(c.text), c.valid) << Narrow(c.text);
}

class LFieldOwner : public LNumberEditOwner {
 public:
  void OnEnter() override { ++enters; }
  void OnValueChanged() override { ++changes; }
  int enters = 0, changes = 0;
};

constexpr int32_t kUpDown = 40;
// The edit's id is one above the up-down's. It starts with ES_NUMBER so that a test can see the
// style removed.
const LDialogTableItem kItems[] = {
    {kUpDownClassName, kUpDown, u"", WS_CHILD | WS_VISIBLE, 0, 55, 5, 10, 12},
    {kEditClassName, kUpDown + 1, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER, WS_EX_CLIENTEDGE, 5, 5, 60, 12},
};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 40, u"", 0, kItems, 2};

class LFieldWindow : public LWindow {
 public:
  void OnInitDialog() override {
    // The owner is set before Attach, so a call made to it while attaching would already find it.
    field.owner = &owner;
    field.Attach(this, kUpDown);
  }
  LNumberEdit field;
  LFieldOwner owner;
};

class NumberEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
  }
  // Runs before the fixture's members are destroyed, so the dialog never outlives the window
  // object whose address it was given.
  void TearDown() override {
    if (dialog) PlatformDestroyWindow(dialog);
  }
  std::string Text() {
    char16_t text[261] = {};
    PlatformGetWindowText(window.field.edit, text, 261);
    return Narrow(text);
  }
  void Type(const char16_t* text) { PlatformSetWindowText(window.field.edit, text); }
  LFieldWindow window;
  PlatformWindow dialog = 0;
};

TEST_F(NumberEdits, StepsByTheStepWithinTheRangeInTheFieldsFormat) {
  const struct {
    const char16_t* typed;
    int32_t delta;  // the up arrow reports -1
    std::string expected;
  } cases[] = {
      {u"1.5", -1, "1.600"},
      {u"0.05", 1, "0.002"},
      {u"", -1, "0.100"},
      {u"abc", -1, "0.100"},
      {u"5000", 0, "3600.000"},
      {u"", 0, ""},
      {u"3600", -1, "3600"},  // already the maximum: the text stays as typed
  };
  for (const auto& c : cases) {
    Type(c.typed);
    window.field.Step(c.delta);
    EXPECT_EQ(Text(), c.expected) << Narrow(c.typed) << " " << c.delta;
  }
}

TEST_F(NumberEdits, TheUpDownStepsTheFieldAndTheOwnerHearsOfIt) {
  EXPECT_EQ(PlatformGetWindowLong(window.field.edit, GWL_STYLE) & ES_NUMBER, 0) << "'.' and '-' may be typed";
  Type(u"1.5");
  // Cleared after the typing, so that only changes caused by the step are counted.
  window.owner.changes = 0;
  LNotifyUpDown n;
  n.header.from = PlatformGetDlgItem(dialog, kUpDown);
  n.header.id = kUpDown;
  n.header.code = UDN_DELTAPOS;
  n.delta = -1;
  PlatformSendMessage(dialog, WM_NOTIFY, kUpDown, reinterpret_cast<int64_t>(&n));
  EXPECT_EQ(Text(), "1.600");
  EXPECT_GE(window.owner.changes, 1);
  EXPECT_EQ(PlatformGetWindowLong(dialog, DWLP_MSGRESULT), 1) << "the up-down keeps its own position";
  Type(u"5000");
  EXPECT_EQ(Text(), "5000") << "typed text stays until a step";
  // GetValue limits the result to 3600 without touching the text, so IsValueInRange is what
  // reveals that the typed 5000 was outside.
  EXPECT_DOUBLE_EQ(window.field.GetValue(), 3600.0);
  EXPECT_FALSE(window.field.IsValueInRange());
  // SetValue is not held to the range: 0.0 is written as given, though a step down stops at 0.002.
  window.field.SetValue(0.0);
  EXPECT_EQ(Text(), "0.000");
}

TEST_F(NumberEdits, TheUpDownIsReplacedByItsDarkHalvesOnce) {
  PlatformWindow upDown = PlatformGetDlgItem(dialog, kUpDown);
  LDarkUpDown* dark = DarkUpDownOf(upDown);
  ASSERT_NE(dark, nullptr);
  EXPECT_FALSE(PlatformIsWindowVisible(upDown));
  EXPECT_TRUE(PlatformIsWindowVisible(dark->replacement));
  // Walks the window's linked handler list and counts the dark colour nodes keyed to the edit's
  // id.
  auto colourNodes = [&] {
    int n = 0;
    for (LMessageHandler* node = window.Handlers(); node; node = node->next)
      n += node->handler == &DarkColorHandler && node->data.key == kUpDown + 1;
    return n;
  };
  EXPECT_EQ(colourNodes(), 2);
  DarkThemeUpDown(&window, kUpDown);
  EXPECT_EQ(colourNodes(), 2) << "theming twice adds no second pair";
  // True as the last argument means hide. The call names the up-down's id but acts on the
  // replacement, and the original stays hidden even after the item is shown again.
  ShowDialogItem(dialog, kUpDown, true);
  EXPECT_FALSE(PlatformIsWindowVisible(dark->replacement));
  ShowDialogItem(dialog, kUpDown, false);
  EXPECT_TRUE(PlatformIsWindowVisible(dark->replacement));
  EXPECT_FALSE(PlatformIsWindowVisible(upDown));
  // The buddy reaches the halves.
  LRect e, r;
  PlatformGetWindowRect(window.field.edit, &e);
  PlatformGetWindowRect(dark->replacement, &r);
  EXPECT_EQ(e.right, r.left);
}

}  // namespace
