/*
 * Picks at most one suggestion per call by walking a chain of saved flags that count as true until
 * cleared. The first flag still true decides the branch, and that branch clears its own flag, so
 * the next call moves one step further. Once all three are cleared, a call does nothing.
 */
#include "app/StartupSuggestions.h"

#include "app/AppCommandHost.h"
#include "app/ShortcutTips.h"
#include "app/SplitTests.h"
#include "app/WebPages.h"
#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"

namespace {

// Shows the info bar with the text filled with the product name.
void ShowProductInfoBar(LAppCommandHost* host, const char16_t* format, const char16_t* button, uint16_t command) {
  // The filled text is bounded to 260 characters including its end, which Terminate writes before
  // the array is used as a plain string.
  char16_t text[260];
  LFixedStringW target(text, 260);
  FormatString(&target, format, FormatArgs(u"Roduvido").data());
  target.Terminate();
  host->ShowInfoBar(text, button, command);
}

}  // namespace

void ShowStartupSuggestion(LAppCommandHost* host) {
  if (ReadSettingBool(u"Software", u"SubscribedUsersSuggestShortcut", true)) {
    // The switch is tested first, so the dialog runs only where it is on; the web page opens only
    // if the dialog returns the "view all" result.
    if (IsSplitTestOn(u"Iscd") && host->RunShortcutTipsDialog() == kShortcutTipsViewAll)
      host->OpenWebPage(kKeyboardShortcutsPage);
    // Written outside the switch test: otherwise a user with the switch off would stay at this
    // step and never reach the later suggestions.
    WriteSettingBool(u"Software", u"SubscribedUsersSuggestShortcut", false);
  } else if (ReadSettingBool(u"Software", u"SubscribedUsersSuggestTutorial", true)) {
    if (IsSplitTestOn(u"ZQvg"))
      ShowProductInfoBar(host, u"Watch video tutorials to maximize your %s experience.", u"Watch Here", 9120);
    WriteSettingBool(u"Software", u"SubscribedUsersSuggestTutorial", false);
  } else if (ReadSettingBool(u"Software", u"SubscribedUsersSuggestJoinFacebook", true)) {
    if (IsSplitTestOn(u"St7g"))
      ShowProductInfoBar(host, u"Join a thriving Facebook community for %s tips, tricks and questions.",
                         u"Join Now", 9122);
    WriteSettingBool(u"Software", u"SubscribedUsersSuggestJoinFacebook", false);
  }
}
