/*
 * Lists the loaded filter modules and loads or unloads them through the shared LVdFilterHost. The
 * host is the only record of what is loaded: the list is never edited row by row, but rebuilt from
 * the host by FillList after each load or unload. A row holds nothing but the module path, so that
 * text is also the key by which Unload finds the module again. Every walk over or change to the
 * host's modules happens under its lock. The file chooser is a replaceable pointer shared by all
 * dialogs.
 */
#include "effectsui/VideoEffectPluginsDialog.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "base/system/Components.h"
#include "base/system/SettingsAccess.h"
#include "base/text/CharsetConversion.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "effectsui/TransitionDialogTemplates.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/UserDirs.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TaskDialog.h"
#include "ui/dark/DarkListView.h"
#include "ui/window/DialogRunners.h"
#include "ui/window/FileDialog.h"
#include "ui/window/ListViewColumns.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
const LDialogTableItem kPluginItems[] = {
    {kListViewClassName, kPluginsList, u"",
     kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 0, 7, 7, 246, 110},
    {kButtonClassName, kPluginsLoad, u"Load File(s)...", kChild | WS_TABSTOP, 0, 7, 122, 70, 14},
    {kButtonClassName, kPluginsUnload, u"Unload File(s)", kChild | WS_TABSTOP, 0, 81, 122, 70, 14},
    {kButtonClassName, 1, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 96, 144, 50, 14},
    {kButtonClassName, 2, u"Cancel", kChild | WS_TABSTOP, 0, 150, 144, 50, 14},
    {kButtonClassName, 9, u"Help", kChild | WS_TABSTOP, 0, 204, 144, 50, 14},
};
const LDialogTable kPluginsTable[] = {
    {kPluginsDialogTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 260,
     165, u"Video Effect Plugins", 0, kPluginItems, static_cast<int32_t>(std::size(kPluginItems))},
};
const LListViewColumnSpec kColumns[] = {{u"Path", 40, 0, true}};

// Module paths are narrow UTF-8 in the host and UTF-16 in the controls and settings, so paths
// cross through this pair in both directions.
std::string Narrow(const std::u16string& text) { return LUtf8Buf(text.c_str()).text; }
std::u16string Widen(const std::string& text) { return LWideBuf(text.c_str()).text; }

bool AskForModules(PlatformWindow owner, std::u16string* folder, std::vector<std::u16string>* paths) {
  return ShowOpenFileDialog(owner, paths, u"Load Plugin Files", folder,
                            {{u"VirtualDub Plugins (*.vdf)", u"*.vdf"}}, u"vdf", nullptr, true);
}

// Shared by the whole process: a chooser set here serves each later dialog until
// SetPluginFileChooser is called again, and null brings AskForModules back.
LPluginFileChooser pluginChooser = &AskForModules;

class LVideoEffectPluginsDialog : public LWindow {
 public:
  void OnInitDialog() override {
    DarkThemeListView(this, kPluginsList);
    // The column has to exist before FillList adds rows, as a report view shows item text in its
    // columns. UpdateButtons comes last because it reads the list's selection.
    InitListViewColumns(this, kPluginsList, kColumns, 1);
    FillList();
    UpdateButtons();
  }

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_NOTIFY && lparam) {
      const auto* header = reinterpret_cast<const LNotifyHeader*>(lparam);
      // LVN_ITEMCHANGED also arrives when a row loses its selection, so the Unload button follows
      // changes in both directions.
      if (header->id == kPluginsList && header->code == LVN_ITEMCHANGED) UpdateButtons();
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }

  void OnCommand(uint16_t id, uint32_t) override {
    if (id == kPluginsLoad) Load();
    if (id == kPluginsUnload) Unload();
  }

  void OnHelp() override { OpenHelpTopic(u"effects_virtualdub"); }

 private:
  PlatformWindow List() const { return PlatformGetDlgItem(hwnd, kPluginsList); }

  // The modules the user loaded, in load order; neither the installed
  // stabiliser nor the private copies of nodes are listed.
  void FillList() {
    char16_t deshaker[260] = {};
    // When the component is not found, skip becomes empty and the path comparison below is
    // switched off.
    if (!FindInstalledComponent(u"deshaker1x64", deshaker)) deshaker[0] = 0;
    const std::string skip = Narrow(deshaker);
    const PlatformWindow list = List();
    PlatformSendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    LVdFilterHost& host = LVdFilterHost::Instance();
    std::lock_guard<std::recursive_mutex> hold(host.Lock());
    // Counts the shown rows, not the modules, so that the indexes stay contiguous: of three
    // modules with the second temporary, the others get rows 0 and 1.
    int32_t row = 0;
    for (const auto& module : host.Modules()) {
      if (module->temporary || (!skip.empty() && module->path == skip)) continue;
      // item.text points into this string, so it must stay alive until the insert message has
      // returned.
      std::u16string text = Widen(module->path);
      LListViewItem item;
      item.mask = LVIF_TEXT;
      item.item = row++;
      item.text = text.data();
      PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
    }
  }

  void UpdateButtons() {
    // A search from -1 starts before the first row; the answer is -1 when nothing is selected.
    const bool any = PlatformSendMessage(List(), LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED) >= 0;
    const PlatformWindow unload = PlatformGetDlgItem(hwnd, kPluginsUnload);
    // Moves the focus to the next control before the button is disabled; otherwise the keyboard
    // focus would stay on a control that takes no input.
    if (!any && PlatformGetFocus() == unload) PlatformSendMessage(hwnd, WM_NEXTDLGCTL, 0, 0);
    PlatformEnableWindow(unload, any);
  }

  void Load() {
    char16_t saved[260] = {};
    std::u16string folder;
    // The chooser starts in the folder of the last load, or in the documents folder when none is
    // stored. If neither is found, folder stays empty.
    if (ReadSettingString(u"Settings", u"LastFolderPlugin", u"", saved) && saved[0]) {
      folder = saved;
    } else {
      char16_t documents[4096] = {};
      if (PlatformGetUserDir("DOCUMENTS", documents, 4096)) folder = documents;
    }
    std::vector<std::u16string> paths;
    // Leaving here keeps both the list and the stored folder as they were.
    if (!pluginChooser || !pluginChooser(hwnd, &folder, &paths) || paths.empty()) return;
    LVdFilterHost& host = LVdFilterHost::Instance();
    for (const std::u16string& path : paths) {
      bool loaded;
      {
        // The lock covers one file at a time and is released before the message box, so other
        // threads needing the host do not wait until the user closes it. A file that fails does
        // not stop the ones after it.
        std::lock_guard<std::recursive_mutex> hold(host.Lock());
        loaded = host.AddUserModule(Narrow(path).c_str());
      }
      if (!loaded) {
        const std::u16string text = u"Could not load filter file: " + path;
        ShowMessageBox(hwnd, text.c_str(), u"Video Effect Plugins", nullptr, 0, 0, MB_OK | MB_ICONERROR, 0);
      }
    }
    FillList();
    std::u16string last = paths.back();
    const size_t slash = last.find_last_of(u"/\\");
    // Keeps the folder part of the last chosen path, whether or not that file loaded: "/a/b/x.vdf"
    // stores "/a/b". A path without a slash stores an empty text, which the next load treats as no
    // folder.
    last = slash == std::u16string::npos ? u"" : last.substr(0, slash);
    // 259 characters and the terminator just fill the 260 element buffer that the next load reads
    // into.
    if (last.size() > 259) last.resize(259);
    WriteSettingString(u"Settings", u"LastFolderPlugin", last.c_str());
    UpdateButtons();
  }

  void Unload() {
    const PlatformWindow list = List();
    // The selected paths are all copied out before anything is unloaded. Each search continues
    // from the row found before it.
    std::vector<std::string> chosen;
    for (int64_t i = PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED); i >= 0;
         i = PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(i), LVNI_SELECTED)) {
      char16_t text[4096] = {};
      LListViewItem item;
      item.mask = LVIF_TEXT;
      item.item = static_cast<int32_t>(i);
      item.text = text;
      item.textMax = 4096;
      PlatformSendMessage(list, LVM_GETITEMW, 0, reinterpret_cast<int64_t>(&item));
      chosen.push_back(Narrow(text));
    }
    LVdFilterHost& host = LVdFilterHost::Instance();
    {
      std::lock_guard<std::recursive_mutex> hold(host.Lock());
      for (const std::string& path : chosen) {
        // The walk ends right after UnloadModule because that call can change the list being
        // iterated; the next path starts a new walk.
        for (const auto& module : host.Modules()) {
          if (module->temporary || module->path != path) continue;
          host.UnloadModule(module.get());  // a module no longer loaded is simply not found
          break;
        }
      }
    }
    FillList();
    UpdateButtons();
  }
};

}  // namespace

void SetPluginFileChooser(LPluginFileChooser chooser) { pluginChooser = chooser ? chooser : &AskForModules; }

bool RunVideoEffectPluginsDialog(PlatformWindow parent) {
  // The dialog table is registered once, on the first call, and the outcome is kept: after a
  // failed registration all later calls return false too.
  static const bool tables = [] {
    int32_t clash = 0;
    return PlatformAddDialogTables(kPluginsTable, 1, &clash);
  }();
  if (!tables) return false;
  LVideoEffectPluginsDialog dialog;
  return RunResourceDialogModal(&dialog, parent, kPluginsDialogTemplate);
}
