// What the application's own commands, the Help menu and the start-up
// suggestions reach outside this library: the main window's slots, its
// toolbar, info bar and push notifications, and the dialogs and pages of the
// subsystems above. The application window implements it; every operation
// has a do-nothing default, so a window built without a subsystem still runs.
#pragma once

#include <cstdint>

class LAppCommandHost {
 public:
  virtual ~LAppCommandHost() = default;

  // The main window's slots.
  virtual bool QueryClose() { return true; }  // true: the user agrees to close
  virtual void ShowContextHelp() {}
  // The main window's own command dispatcher (every id not taken here).
  virtual void DispatchCommand(uint16_t id, uint16_t notification) {
    (void)id;
    (void)notification;
  }
  // Clears the run-not-counted flag and posts the window's end request.
  virtual void PostEndOfRun() {}

  // The tabbed toolbar.
  virtual void CustomizeToolbarTab() {}
  virtual bool ToolbarCollapsible() { return false; }
  virtual bool ToolbarCollapsed() { return false; }
  virtual void SetToolbarCollapsed(bool collapsed) { (void)collapsed; }
  virtual void SelectToolbarTab(int32_t index) { (void)index; }
  virtual void RefreshToolbarState() {}

  // The window framework: the Help menu's own items (share links, tutorial
  // links) and the recent files. True when the id was taken.
  virtual bool HandleHelpMenuCommand(uint16_t id) {
    (void)id;
    return false;
  }
  virtual void OpenRecentFile(int32_t index) { (void)index; }

  // The push-notification object sees unknown ids first; true when it took one.
  virtual bool OfferToPushNotifications(uint16_t id) {
    (void)id;
    return false;
  }

  // Installation, updates, guidance and the online account.
  virtual void ShowRelatedSoftwareOffer(const char16_t* word) { (void)word; }
  virtual void ShowOptionalProgramsDialog() {}
  virtual void CheckForUpdatesNow() {}
  virtual void OpenSuggestionForm() {}
  virtual void OpenBugReportPage() {}
  virtual void OpenMakerPage(const char16_t* pageKey) { (void)pageKey; }
  virtual void OpenNewsletterPage() {}
  virtual void ShowBetaMenu() {}
  virtual void ShowAccountDialog(bool signUp) { (void)signUp; }
  virtual void LogOutAccount() {}
  virtual void ShowAboutBox() {}
  virtual void DownloadVersionUpgrade() {}

  // Opens a web address in the user's browser.
  virtual void OpenWebPage(const char16_t* address) { (void)address; }

  // The start-up suggestions: the shortcut tips dialog, run modally (1 "View
  // All Shortcuts", 2 "Close"), and the info bar with a text and a button
  // that sends a command.
  virtual int32_t RunShortcutTipsDialog() { return 2; }
  virtual void ShowInfoBar(const char16_t* text, const char16_t* buttonText, uint16_t command) {
    (void)text;
    (void)buttonText;
    (void)command;
  }
};
