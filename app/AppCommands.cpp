/*
 * Turns a command id into calls on the host, which owns the windows, pages and dialogs; emptying
 * the trash is carried out here. Ids listed in the switch are handled directly. Unlisted ids from
 * 9000 to 9999 try the Help menu, the recent files and the toolbar tabs, other ids are offered to
 * the push notifications, and what is left ends in the host's DispatchCommand.
 */
#include "app/AppCommands.h"

#include "app/AppCommandHost.h"
#include "app/Distributor.h"
#include "app/UserConfirmation.h"
#include "app/WebPages.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "platform/Trash.h"

namespace {

// Command 9110. Emptying the whole trash deletes files for good, so it is
// never done without the user's yes.
void EmptyTrashAfterAsking() {
  if (!AskUserToConfirm(u"Empty the trash now?\n\nEvery file in the trash will be deleted permanently. "
                        u"This cannot be undone.",
                        u"Empty Trash"))
    return;
  // When emptying fails, the warning threshold stays as it was.
  if (!PlatformEmptyTrash()) return;
  // Room was made: the free-space warning of imports and exports (megabytes,
  // default 200) comes back only once space gets tighter, halving the
  // threshold but never below 50 MB and never raising a lower one.
  int32_t threshold = ReadSettingInt(u"Settings", u"SpaceWarningThreshold", 200);
  // 200 becomes 100, 99 becomes 50 because its half is under the floor, and 30 stays 30.
  int32_t lowered = threshold / 2 >= 50 ? threshold / 2 : (threshold < 50 ? threshold : 50);
  WriteSettingInt(u"Settings", u"SpaceWarningThreshold", lowered);
}

void ToggleToolbarCollapse(LAppCommandHost* host) {
  if (host->ToolbarCollapsible()) host->SetToolbarCollapsed(!host->ToolbarCollapsed());
  host->RefreshToolbarState();
}

// Ids 9000 to 9999 that the table does not list.
void HandleOtherHelpRange(LAppCommandHost* host, uint16_t id, uint16_t notification) {
  // The Help menu is asked first, so an id it takes never reaches the ranges below.
  if (host->HandleHelpMenuCommand(id)) return;
  if (id >= 9050 && id <= 9059) {
    // 9050 is recent file 0 and 9059 is recent file 9.
    host->OpenRecentFile(id - 9050);
  } else if (id >= 9900 && id <= 9920) {
    // 9903 selects tab 3. A collapsed toolbar is then expanded, so that the chosen tab can be
    // seen.
    host->SelectToolbarTab(id - 9900);
    if (host->ToolbarCollapsed()) {
      host->SetToolbarCollapsed(false);
      host->RefreshToolbarState();
    }
  } else {
    host->DispatchCommand(id, notification);
  }
}

}  // namespace

bool HandleAppCommand(LAppCommandHost* host, uint16_t id, uint16_t notification) {
  switch (id) {
    case 9: host->ShowContextHelp(); break;
    case 95: host->CustomizeToolbarTab(); break;
    case 98: host->ShowRelatedSoftwareOffer(u"Video"); break;
    case 801:
      // When the user refuses to close, the command still returns true and counts as used.
      if (host->QueryClose()) host->PostEndOfRun();
      break;
    case 9001: {
      char16_t url[260];
      ReadDistributorUrl(url);
      host->OpenWebPage(url);
      break;
    }
    case 9002: host->ShowOptionalProgramsDialog(); break;
    case 9003: host->CheckForUpdatesNow(); break;
    case 9005: host->OpenWebPage(kProductHomePage); break;
    case 9006: host->OpenWebPage(kTechnicalSupportPage); break;
    case 9007: host->OpenSuggestionForm(); break;
    case 9008: host->OpenBugReportPage(); break;
    case 9009: host->OpenMakerPage(u"+index"); break;
    case 9010: host->OpenNewsletterPage(); break;
    case 9011: host->ShowBetaMenu(); break;
    case 9012: host->OpenWebPage(kVideoCataloguePage); break;
    case 9014: host->OpenWebPage(kCommunityForumPage); break;
    case 9030: host->OpenWebPage(kMakerFacebookPage); break;
    case 9031: host->OpenWebPage(kMakerTwitterPage); break;
    case 9044: host->OpenWebPage(kMakerXPage); break;
    case 9045:
    case 9122: host->OpenWebPage(kProductFacebookGroupPage); break;
    case 9046: host->OpenWebPage(kMakerBlogPage); break;
    case 9040: host->ShowAccountDialog(true); break;
    case 9041: host->ShowAccountDialog(false); break;
    case 9042: host->LogOutAccount(); break;
    case 9090: host->ShowAboutBox(); break;
    case 9110: EmptyTrashAfterAsking(); break;
    case 9120: host->OpenWebPage(kTutorialPage); break;
    case 9130: host->DownloadVersionUpgrade(); break;
    case 9999: ToggleToolbarCollapse(host); break;
    default:
      if (id >= 9000 && id <= 9999) {
        HandleOtherHelpRange(host, id, notification);
      } else if (host->OfferToPushNotifications(id)) {
        // The one path that returns false, which makes LAppWindow::OnCommand skip its counting.
        // Ids from 9000 to 9999 never come here.
        return false;
      } else {
        host->DispatchCommand(id, notification);
      }
      break;
  }
  return true;
}

int32_t PushActionIndex(const char16_t* text) {
  // The position of a word is the result, so the order must stay. A null text is compared as the
  // empty word and gives 0.
  static const char16_t* const kWords[] = {u"", u"webpage", u"install", u"later"};
  for (int32_t i = 0; i < 4; ++i)
    if (StrCompareW(text ? text : u"", kWords[i]) == 0) return i;
  return -1;
}
