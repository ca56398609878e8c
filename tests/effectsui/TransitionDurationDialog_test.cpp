/*
 * Drives the transition duration dialog with scripted input and checks both its result and the
 * caller's duration. Input steps are queued before RunTransitionDurationDialog is called, because
 * that call returns only once a step has closed the dialog. Results are copied into locals while
 * the dialog is open and compared after it is gone.
 */
#include "effectsui/TransitionDurationDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DialogScript.h"
#include "platform/OffscreenDisplay.h"
#include "ui/res/DialogResources.h"

using namespace dialog_script;

namespace {

class DurationDialog : public DialogTest {
 protected:
  // Types text into the field and presses OK; a refused entry is then
  // cancelled after its balloon was read.
  static bool Enter(int64_t* duration, int64_t maximum, const char16_t* typed, std::u16string* balloon) {
    PlatformScriptInput([typed] {
      PlatformSetDlgItemText(Dialog(), 102, typed);
      Command(IDOK);
    });
    PlatformScriptInput([balloon] {
      *balloon = BalloonText();
      Command(IDCANCEL);
    });
    const bool ok = RunTransitionDurationDialog(0, duration, maximum);
    // An accepted entry closes the dialog before the second step's turn, so that step is still
    // queued here and could reach the next dialog.
    PlatformClearInputScript();
    return ok;
  }
};

// Digits past the millisecond are dropped before the range check: 5.0005 becomes 5000, equal to
// the maximum, while 5.001 becomes 5001 and is refused. 0.001 is 1 ms, under the lower bound of 2.
// A refusal leaves the starting 1500.
TEST_F(DurationDialog, EntriesAreCutToWholeMillisecondsOrRefusedWithTheBounds) {
  struct Case {
    const char16_t* typed;
    bool accepted;
    int64_t stored;
  } cases[] = {
      {u"5.0005", true, 5000}, {u"5.001", false, 1500}, {u"0.002", true, 2},
      {u"0.001", false, 1500}, {u"abc", false, 1500},  {u"1.25", true, 1250},
  };
  for (const Case& c : cases) {
    int64_t duration = 1500;
    std::u16string balloon;
    EXPECT_EQ(Enter(&duration, 5000, c.typed, &balloon), c.accepted) << std::string(c.typed, c.typed + 6);
    EXPECT_EQ(duration, c.stored);
    if (!c.accepted) {
      EXPECT_EQ(balloon, u"Please input a number between 0.002 and 5.000");
    }
  }
}

TEST_F(DurationDialog, OpensWithTheDurationTitleAndAnEmptyFieldForZero) {
  struct Case {
    int64_t start;
    const char16_t* shown;
    bool ok;  // what an untouched OK gives
  } cases[] = {{1500, u"1.500", true}, {0, u"", true}, {9000, u"", false}};
  // 9000 lies over the maximum of 5000, so the field opens empty like the one for 0, but an
  // untouched OK is refused and the second step has to cancel.
  for (const Case& c : cases) {
    int64_t duration = c.start;
    std::u16string title, shown;
    PlatformScriptInput([&] {
      title = Title();
      shown = Text(102);
      if (const char* dir = std::getenv("RODUVIDO_SHOTS"); dir && c.start == 1500)
        PlatformSaveWindowScreenshot(Dialog(), (std::string(dir) + "/transition-duration.png").c_str());
      Command(IDOK);
    });
    PlatformScriptInput([] { Command(IDCANCEL); });
    EXPECT_EQ(RunTransitionDurationDialog(0, &duration, 5000), c.ok);
    PlatformClearInputScript();
    EXPECT_EQ(title, u"Transition Duration");
    EXPECT_EQ(shown, c.shown) << c.start;
    EXPECT_EQ(duration, c.start) << "an untouched field keeps the duration";
  }
}

TEST_F(DurationDialog, CancelKeepsTheDuration) {
  int64_t duration = 1200;
  PlatformScriptInput([] {
    // 3 seconds would be accepted, so only the cancel can explain an unchanged 1200.
    PlatformSetDlgItemText(Dialog(), 102, u"3");
    Command(IDCANCEL);
  });
  EXPECT_FALSE(RunTransitionDurationDialog(0, &duration, 5000));
  EXPECT_EQ(duration, 1200);
}

}  // namespace
