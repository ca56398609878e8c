/*
 * Checks how a title template's parameters become rows of editable text, and how edits in those
 * rows reach the window that owns the panel. TemplateTextRows is tested on plain maps, with each
 * result flattened into one string. The panel test uses a real window: its owner records the
 * messages it gets while the test changes a field, repeats the notification and commits twice.
 */
#include "effectsui/TemplateTextPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/StandardControls.h"
#include "ui/window/ModelessWindow.h"

namespace {

LStringMap Params(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
  LStringMap map;
  for (const auto& [key, value] : pairs) map.SetString(key, value);
  return map;
}

std::u16string Describe(const std::vector<LTemplateTextRow>& rows) {
  std::u16string out;
  for (const LTemplateTextRow& r : rows) {
    const std::string id = std::to_string(r.id);
    // A label row is written as id and text, a field as id, name and text, such as "1101
    // CreditTitle 0=Director;". Digits are plain ASCII, so the id can be widened character by
    // character.
    out += std::u16string(id.begin(), id.end()) + (r.label ? u" " : u" " + r.name + u"=") + r.text + u";";
  }
  return out;
}

TEST(TemplateTextRows, FieldsAndCreditsFollowTheTemplateType) {
  // Ids count up from 1100, labels included, and a missing text becomes Default Text. In the type
  // 14 case index 1 has no parameters and is skipped, so index 2 is shown as Credit 2. A media
  // path alone makes a credit for type 13 but not for type 15. Without LastCreditID, the type 16
  // case reads index 0 and leaves Crew out.
  struct Case {
    int32_t type;
    LStringMap params;
    const char16_t* rows;
  } cases[] = {
      {0, Params({{u"TitleText", u"Hello"}}), u"1100 TitleText=Hello;1101 SubtitleText=Default Text;"},
      {20, Params({{u"TitleText", u"Hello"}}), u""},
      {14,
       Params({{u"LastCreditID", u"2"}, {u"CreditTitle 0", u"Director"}, {u"CreditName 2", u"Ann"}}),
       u"1100 Credit 1:;1101 CreditTitle 0=Director;1102 CreditName 0=Default Text;"
       u"1103 Credit 2:;1104 CreditTitle 2=Default Text;1105 CreditName 2=Ann;"},
      {13, Params({{u"LastCreditID", u"0"}, {u"MediaFilePath 0", u"/a.png"}}),
       u"1100 Credit 1:;1101 CreditTitle 0=Default Text;1102 CreditName 0=Default Text;"},
      {15, Params({{u"LastCreditID", u"0"}, {u"MediaFilePath 0", u"/a.png"}}), u""},
      {16, Params({{u"CreditTitle 0", u"Cast"}, {u"CreditTitle 1", u"Crew"}}),
       u"1100 Credit 1:;1101 CreditTitle 0=Cast;1102 CreditName 0=Default Text;"},
      {15, Params({{u"LastCreditID", u"-1"}, {u"CreditTitle 0", u"Cast"}}), u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(TemplateTextRows(c.type, c.params)), c.rows) << c.type;
}

TEST(TemplateTextRows, AHugeLastCreditIdReadsAtMostAThousandIndexes) {
  // The thousand indexes are 0 to 999, so the title at 999 is the last one found. It gives three
  // rows: a label, a title and a name.
  LStringMap params = Params({{u"LastCreditID", u"2147483647"}, {u"CreditTitle 999", u"Last read"},
                              {u"CreditTitle 1000", u"Never read"}});
  const std::vector<LTemplateTextRow> rows = TemplateTextRows(14, params);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].text, u"Last read");
}

// The clip preview panel's stand-in: keeps what the panel sends.
class LPanelOwner : public LModelessWindow {
 public:
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == kTitleFieldMessage || message == kTitleFontMessage) {
      // The parameters carry text pointers. They are copied into strings on arrival, and a null
      // one is noted as "-".
      auto text = [](uint64_t p) { return p ? std::u16string(reinterpret_cast<const char16_t*>(p)) : u"-"; };
      seen.push_back(text(wparam) + u"|" + text(static_cast<uint64_t>(lparam)));
    }
    return LModelessWindow::DialogProc(message, wparam, lparam);
  }
  std::vector<std::u16string> seen;
};

TEST(TemplateTextPanel, EditsAreSentOnceAndDeliveredOnCommit) {
  PlatformRegisterStandardControls();
  LPanelOwner owner;
  ASSERT_TRUE(CreateModelessDialog(&owner, 0, false));
  LTemplateTextPanel panel;
  panel.CreateControls(owner.hwnd, 17, 0, Params({{u"TitleText", u"Hello"}, {u"FontFamily", u"Serif"}}));
  ASSERT_EQ(panel.fields.size(), 2u);
  PlatformSetDlgItemText(owner.hwnd, 1101, u"World");
  EXPECT_TRUE(panel.OnCommand(1101, EN_CHANGE, owner.hwnd));
  // The repeat still counts as handled and returns true, though it brings the owner no further
  // message.
  EXPECT_TRUE(panel.OnCommand(1101, EN_CHANGE, owner.hwnd));  // the same text again: nothing sent
  EXPECT_FALSE(panel.OnCommand(kTitleFontSelector, CBN_SELCHANGE, owner.hwnd)) << "the font already current";
  panel.OnCommitCommand(kTitleCommitCode, owner.hwnd);
  panel.OnCommitCommand(kTitleCommitCode, owner.hwnd);  // nothing pending any more
  // Two notifications and two commits give two messages in this order: one with both pointers
  // null, then the new text with its field name.
  EXPECT_EQ(owner.seen, (std::vector<std::u16string>{u"-|-", u"World|SubtitleText"}));
  LTemplateTextPanel other;
  other.CreateControls(owner.hwnd, 8, 0, LStringMap());
  EXPECT_TRUE(other.fields.empty()) << "only title type 17 has this panel";
  // The controls are children of the owner's window, so they go before it does.
  panel.DestroyControls();
  PlatformDestroyWindow(owner.hwnd);
}

}  // namespace
