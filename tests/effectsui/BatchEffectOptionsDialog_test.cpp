/*
 * Runs the batch effect options dialog on lists of option descriptors and checks the controls it
 * builds from them. A test first queues a scripted step and then opens the dialog, which runs that
 * step before it returns. The step copies what the controls show into locals and ends the dialog
 * with IDOK. The expectations come after the call, on those copies, because the controls can be
 * read only while the dialog is open.
 */
#include "effectsui/BatchEffectOptionsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogScript.h"
#include "platform/controls/Trackbar.h"

using namespace dialog_script;

namespace {

class BatchEffectOptions : public DialogTest {};

bool Checked(int32_t id) {
  const PlatformWindow button = PlatformGetDlgItem(Dialog(), id);
  // A dark button keeps its own check state, so it is read directly, while a native one is asked
  // by message.
  if (LDarkButton* dark = DarkButtonOf(button)) return dark->check == 1;
  return PlatformSendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST_F(BatchEffectOptions, EachDescriptorBecomesItsRowWithItsValue) {
  // The descriptors hold pointers to these three variables, which therefore have to outlive the
  // dialog call.
  uint8_t sharpen = 1;
  int32_t mode = 7, edge = 2;
  std::vector<LBatchOption> options(4);
  options[0].kind = LBatchOption::kCheck;
  options[0].controlId = 3000;
  options[0].label = u"Sharpen edges";
  options[0].checkValue = &sharpen;
  options[1].kind = LBatchOption::kSlider;
  options[1].controlId = 3002;
  options[1].label = u"Strength";
  options[1].sliderPosition = 2500;
  options[2].kind = LBatchOption::kList;
  options[2].controlId = 3004;
  options[2].label = u"Mode";
  options[2].current = &mode;
  options[2].entries = {{u"Soft", 3}, {u"Hard", 7}};
  options[3].kind = LBatchOption::kRadio;
  options[3].controlId = 3006;
  options[3].label = u"Edges";
  // The current value is matched against the entries' values, not their positions: 7 picks Hard,
  // the second entry.
  options[3].current = &edge;
  // A radio entry also carries the id of its own button, so value 2 checks 3012.
  options[3].entries = {{u"Clamp", 0, 3010}, {u"Wrap", 1, 3011}, {u"Mirror", 2, 3012}};
  std::u16string title, mode_, label, close;
  // The start values differ from the expected ones, so a step that never ran would fail the test.
  bool sharp = false, mirror = false, clamp = true;
  int64_t strength = -1;
  PlatformScriptInput([&] {
    title = Title();
    sharp = Checked(3000);
    strength = Send(3002, TBM_GETPOS);
    mode_ = ComboText(3004);
    // The list's label has the id after the list's own, 3004 + 1, and gets a colon.
    label = Text(3005);
    clamp = Checked(3010);
    mirror = Checked(3012);
    close = Text(1);
    Shot(Dialog(), "batch-effect-options");
    Command(IDOK);
  });
  EXPECT_TRUE(RunBatchEffectOptionsDialog(0, u"Sharpen", options));
  EXPECT_EQ(title, u"Sharpen");
  EXPECT_TRUE(sharp);
  EXPECT_EQ(strength, 2500);
  EXPECT_EQ(mode_, u"Hard");
  EXPECT_EQ(label, u"Mode:");
  EXPECT_FALSE(clamp);
  EXPECT_TRUE(mirror);
  EXPECT_EQ(close, u"Close");
}

TEST_F(BatchEffectOptions, NoDescriptorsLeaveOnlyTheCloseButton) {
  std::u16string close;
  int children = 0;
  PlatformScriptInput([&] {
    close = Text(1);
    // The callback captures nothing, so the counter's address travels in the integer parameter.
    // Returning true continues the enumeration.
    PlatformEnumChildWindows(
        Dialog(), [](PlatformWindow, int64_t n) { return ++*reinterpret_cast<int*>(n), true; },
        reinterpret_cast<int64_t>(&children));
    Command(IDOK);
  });
  EXPECT_TRUE(RunBatchEffectOptionsDialog(0, u"Blur", {}));
  EXPECT_EQ(close, u"Close");
  EXPECT_EQ(children, 1);
}

}  // namespace
