/*
 * Runs the stabiliser options dialog on a description text and checks what OK, Reset and Cancel do
 * to the settings inside it. WithStabilizerSettings puts the settings into the description and
 * StabilizerSettingsOf takes them out again after the dialog. Scripted steps work the preset list
 * while the dialog is open.
 */
#include "effectsui/StabiliserOptionsDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DialogScript.h"
#include "export/stabilise/StabilizeJob.h"
#include "export/stabilise/StabilizerSettings.h"

using namespace dialog_script;

namespace {

class StabiliserOptions : public DialogTest {};

// Settings longer than 259 characters: the tail must survive the dialog.
std::string LongSettings() {
  std::string text = DefaultDeshakerSettings();
  // The digits go in front of the last quote, so the text stays inside its quotes. The default
  // settings must contain one: insert throws when rfind finds nothing.
  const size_t close = text.rfind('"');
  text.insert(close, std::string(300, '7'));
  return text;
}

TEST_F(StabiliserOptions, OkAppliesThePresetAndKeepsTheWholeSettingsText) {
  const std::string settings = LongSettings();
  ASSERT_GT(settings.size(), 300u);
  std::string description = WithStabilizerSettings("name=Deshaker&path=x", settings);
  std::u16string shown, presets;
  bool advanced = true;
  PlatformScriptInput([&] {
    shown = ComboText(kStabiliserPresets);
    presets = ComboItems(kStabiliserPresets);
    advanced = PlatformIsWindowEnabled(PlatformGetDlgItem(Dialog(), kStabiliserAdvanced));
    Shot(Dialog(), "deshaker-options");
    // Item 3 is Ultra Quality, and the same number goes to ApplyDeshakerPreset below, since list
    // positions serve as preset numbers.
    Select(kStabiliserPresets, 3);
    Command(IDOK);
  });
  EXPECT_TRUE(RunStabiliserOptionsDialog(0, &description));
  EXPECT_EQ(shown, u"Medium Quality");
  EXPECT_EQ(presets, u"Low Quality,Medium Quality,High Quality,Ultra Quality,Custom...");
  EXPECT_FALSE(advanced) << "no configuration dialog registered";
  // The expected text is built without the dialog, from the same long settings, so a cut tail
  // would show as a difference.
  LDeshakerConfig expected(settings);
  ApplyDeshakerPreset(expected, 3);
  EXPECT_EQ(StabilizerSettingsOf(description), expected.Text());
}

TEST_F(StabiliserOptions, CancelAndResetLeaveTheDescriptionAsItWas) {
  const std::string settings = LongSettings();
  const std::string before = WithStabilizerSettings("name=Deshaker", settings);
  std::string description = before;
  std::u16string afterReset;
  PlatformScriptInput([&] {
    // Both a preset choice and a reset happen before Cancel, so the unchanged description shows
    // that neither writes to it early.
    Select(kStabiliserPresets, 0);
    Command(kStabiliserReset);
    afterReset = ComboText(kStabiliserPresets);
    Command(IDCANCEL);
  });
  EXPECT_FALSE(RunStabiliserOptionsDialog(0, &description));
  EXPECT_EQ(afterReset, u"Medium Quality") << "the fresh settings' preset";
  EXPECT_EQ(description, before);
}

}  // namespace
