/*
 * Builds and runs one modal dialog for opening files, saving a file or picking a folder, with
 * wrappers that fill in the options for each use. RunFileDialog compiles a control table, creates
 * the window and loops until it closes. Inside, ShowFolder is the centre: places, double clicks
 * and typed folders all lead to it, and it refills the list and decides whether OK is available.
 * OnOK turns the typed or selected names into paths, which Finish hands to the caller's vector.
 * Paths are UTF-16 here and converted to UTF-8 only for home, mount and pattern work.
 */
#include "ui/window/FileDialog.h"

#include <fnmatch.h>

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/LoopDialog.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/ShellItemImport.h"

namespace {

// Size of the name field's buffer, terminator included.
constexpr size_t kNativeMax = 4096;

// Three bytes per UTF-16 unit are the most UTF-8 needs. A failed conversion gives an empty string,
// the same as empty input.
std::string Narrow(const std::u16string& wide) {
  std::string out(wide.size() * 3 + 1, '\0');
  if (!WideToNative(wide.c_str(), out.data(), out.size())) return {};
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::u16string Wide(const std::string& narrow) {
  std::u16string out(narrow.size() + 1, u'\0');
  if (!NativeToWide(narrow.c_str(), out.data(), out.size())) return {};
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

// Links are followed, so a link to a folder counts as a folder; a path that cannot be queried is
// kFileKindNone.
LFileKind KindOf(const std::u16string& path) {
  LFileInfo info;
  return PlatformGetFileInfoFollow(path.c_str(), &info) ? info.kind : kFileKindNone;
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'/') return folder + name;
  return folder + u"/" + name;
}

// "/a/b" gives "/a" and "/b" gives "/"; a name without a slash gives an empty string.
std::u16string ParentOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string::npos) return {};
  return slash == 0 ? u"/" : path.substr(0, slash);
}

// "a/./b/../c" becomes "a/c"; ".." at the root stays at the root.
std::u16string Normalise(const std::u16string& path) {
  // Works on the text alone, so ".." after a link drops the link's name and does not go to its
  // target's parent. Doubled and trailing slashes vanish too, which lets folders be compared as
  // strings: "/a//b/" becomes "/a/b".
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string part = path.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::u16string out;
  for (const std::u16string& p : parts) out += u"/" + p;
  return out.empty() ? u"/" : out;
}

// A typed name: absolute, from the home folder ("~/..."), or relative to the
// folder shown.
std::u16string ResolveTyped(const std::u16string& folder, const std::u16string& typed) {
  // An empty name means the folder shown, which is what lets a folder be picked without typing.
  if (typed.empty()) return folder;
  if (typed[0] == u'/') return Normalise(typed);
  // Only "~" itself or a "~/" prefix means home; "~x" is an ordinary relative name.
  if (typed == u"~" || typed.rfind(u"~/", 0) == 0) return Normalise(Wide(PlatformHomeFolder()) + typed.substr(1));
  return Normalise(Join(folder, typed));
}

// One row of the entries list, at the same index in entries_. The name is bare; the "/" that marks
// a folder is added only to the row's text.
struct LEntry {
  std::u16string name;
  bool folder = false;
};

// Drive kinds as the places column shows them.
const char16_t* KindName(uint32_t type) {
  switch (type) {
    case kDriveRemovable: return u"Removable";
    case kDriveRemote: return u"Network";
    case kDriveCdRom: return u"Optical";
    case kDriveRamDisk: return u"Memory";
    default: return nullptr;
  }
}

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr int16_t kWidth = 340, kHeight = 214;

// The dialog's window. It borrows the options and the path vector, so both must outlive the loop,
// and it writes back to them: filterIndex as the user changes the filter, folder and the paths
// when OK succeeds.
class LFileDialogWindow final : public LLoopDialog {
 public:
  LFileDialogWindow(LFileDialogOptions* options, std::vector<std::u16string>* paths)
      : options_(options), paths_(paths) {}

  void OnInitDialog() override {
    PlatformSetWindowText(hwnd, options_->title.c_str());
    const char16_t* ok = options_->okLabel.empty()
                             ? (options_->kind == kSaveFileDialog     ? u"Save"
                                : options_->kind == kPickFolderDialog ? u"Select Folder"
                                                                      : u"Open")
                             : options_->okLabel.c_str();
    PlatformSetDlgItemText(hwnd, IDOK, ok);
    PlatformSetDlgItemText(hwnd, kFileDialogNameLabel,
                           options_->kind == kPickFolderDialog ? u"Folder:" : u"File name:");
    PlatformSetDlgItemText(hwnd, kFileDialogAddedText, options_->addedText.c_str());
    if (options_->addedText.empty()) PlatformShowWindow(PlatformGetDlgItem(hwnd, kFileDialogAddedText), SW_HIDE);
    PlatformShowWindow(PlatformGetDlgItem(hwnd, kFileDialogMessageText), SW_HIDE);
    for (const LFileFilterSpec& f : options_->filters) {
      PlatformSendDlgItemMessage(hwnd, kFileDialogTypes, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(f.name));
    }
    if (options_->filters.empty() || options_->kind == kPickFolderDialog) {
      PlatformShowWindow(PlatformGetDlgItem(hwnd, kFileDialogTypes), SW_HIDE);
    }
    const int32_t count = static_cast<int32_t>(options_->filters.size());
    // FillEntries indexes filters with this value unchecked, so it has to be in range before the
    // first ShowFolder.
    if (options_->filterIndex < 0 || options_->filterIndex >= count) options_->filterIndex = 0;
    PlatformSendDlgItemMessage(hwnd, kFileDialogTypes, CB_SETCURSEL, static_cast<uint64_t>(options_->filterIndex), 0);

    // One column as wide as each list (less room for its scroll bar).
    for (int32_t list : {kFileDialogPlaces, kFileDialogEntries}) {
      LRect box{};
      PlatformGetClientRect(PlatformGetDlgItem(hwnd, list), &box);
      LListViewColumn column;
      column.mask = LVCF_WIDTH | LVCF_FMT;
      column.width = box.right - box.left - 20;
      PlatformSendDlgItemMessage(hwnd, list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<int64_t>(&column));
      PlatformSendDlgItemMessage(hwnd, list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    }
    places_ = ListFilePlaces();
    for (size_t i = 0; i < places_.size(); ++i) {
      std::u16string label = places_[i].name;
      if (const char16_t* kind = KindName(places_[i].driveType)) label += u" (" + std::u16string(kind) + u")";
      InsertItem(kFileDialogPlaces, static_cast<int32_t>(i), label);
    }
    // A start folder that is missing or is not a folder falls back to home, and without a home to
    // the root, so the list has a folder to show.
    std::u16string start = options_->startFolder;
    if (start.empty() || KindOf(start) != kFileKindFolder) start = Wide(PlatformHomeFolder());
    if (start.empty()) start = u"/";
    ShowFolder(Normalise(start));
    PlatformSetFocus(PlatformGetDlgItem(hwnd, kFileDialogName));
  }

  // Typing goes to the name field once the dialog shows.
  void OnFirstShow() override { PlatformSetFocus(PlatformGetDlgItem(hwnd, kFileDialogName)); }

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The notice is read as a list view's only after the id matches, because other controls send
    // different structures. The base class still receives every message afterwards.
    if (message == WM_NOTIFY && lparam && hwnd) {
      const auto* header = reinterpret_cast<const LNotifyHeader*>(lparam);
      if (header->id == kFileDialogEntries || header->id == kFileDialogPlaces) {
        OnListNotify(static_cast<int32_t>(header->id), header->code, reinterpret_cast<const LNotifyListView*>(lparam));
      }
    }
    return LLoopDialog::DialogProc(message, wparam, lparam);
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    if (id == kFileDialogTypes && code == CBN_SELCHANGE) {
      const int64_t chosen = PlatformSendDlgItemMessage(hwnd, kFileDialogTypes, CB_GETCURSEL, 0, 0);
      // The index is stored before the refill, which reads it to choose the patterns.
      if (chosen >= 0) options_->filterIndex = static_cast<int32_t>(chosen);
      FillEntries();
    }
  }

  // True comes only through Finish. Opening a folder, a refused name and a declined overwrite all
  // return false, so the user can go on choosing.
  bool OnOK() override {
    char16_t typed[kNativeMax] = {};
    PlatformGetDlgItemText(hwnd, kFileDialogName, typed, static_cast<int32_t>(kNativeMax));
    std::u16string text = typed;
    // Several entries chosen in the list of a multi-select open dialog.
    if (options_->kind == kOpenFileDialog && (options_->flags & kFileDialogMultiSelect)) {
      std::vector<std::u16string> chosen = SelectedFiles();
      // With fewer than two files selected the name field decides, so a name typed over the
      // selection counts. With two or more the field is ignored. SelectedFiles has already left
      // out any folders.
      if (chosen.size() > 1) return Finish(chosen);
    }
    const std::u16string path = ResolveTyped(folder_, text);
    const LFileKind kind = KindOf(path);
    if (options_->kind == kPickFolderDialog) {
      if (kind != kFileKindFolder) return Refuse(u"The folder does not exist.");
      // A folder other than the one shown is opened first, because ShowFolder runs the caller's
      // check and updates okAllowed_. For "b" typed in "/home/a", "/home/a/b" is shown, checked
      // and then returned if allowed.
      if (path != folder_) {
        ShowFolder(path);
        if (!okAllowed_) return false;
      }
      if (!okAllowed_) return false;
      return Finish({path});
    }
    if (text.empty()) return false;
    if (kind == kFileKindFolder) {
      // A folder typed or chosen is opened, not returned.
      ShowFolder(path);
      PlatformSetDlgItemText(hwnd, kFileDialogName, u"");
      return false;
    }
    if (options_->kind == kOpenFileDialog) {
      if (kind == kFileKindNone && (options_->flags & kFileDialogFileMustExist)) {
        return Refuse(u"The file does not exist.");
      }
      return Finish({path});
    }
    std::u16string target = path;
    const size_t slash = target.find_last_of(u'/');
    // The search starts at the last slash so that a dot in a folder's name does not count:
    // "/a.b/movie" gets the extension, while "/a.b/movie.v2" is left as it is.
    if (!options_->defaultExtension.empty() && target.find(u'.', slash == std::u16string::npos ? 0 : slash) ==
                                                   std::u16string::npos) {
      target += u"." + options_->defaultExtension;
    }
    // These checks use the name with its extension, so the file looked up and named in the
    // overwrite question is the one returned.
    if (KindOf(ParentOf(target)) != kFileKindFolder) return Refuse(u"The folder does not exist.");
    if (KindOf(target) == kFileKindFolder) {
      ShowFolder(target);
      return false;
    }
    if (KindOf(target) != kFileKindNone && (options_->flags & kFileDialogOverwritePrompt)) {
      const std::u16string question = target.substr(target.find_last_of(u'/') + 1) +
                                      u" already exists.\nDo you want to replace it?";
      if (!AskYesNo(hwnd, question.c_str(), u"Confirm Save As", u"Yes", u"No")) return false;
    }
    return Finish({target});
  }

  bool okAllowed() const { return okAllowed_; }

 private:
  // The row index equals the index in places_ or entries_. The notification handler and
  // SelectedFiles look entries up by row and depend on this.
  void InsertItem(int32_t list, int32_t index, const std::u16string& text) {
    LListViewItem item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.item = index;
    item.text = const_cast<char16_t*>(text.c_str());
    item.param = index;
    PlatformSendDlgItemMessage(hwnd, list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  }

  // Shows the reason in the message line and returns false for OnOK to pass on. The next
  // ShowFolder hides or replaces the text.
  bool Refuse(const char16_t* message) {
    PlatformSetDlgItemText(hwnd, kFileDialogMessageText, message);
    PlatformShowWindow(PlatformGetDlgItem(hwnd, kFileDialogMessageText), SW_SHOW);
    return false;
  }

  bool Finish(std::vector<std::u16string> chosen) {
    *paths_ = std::move(chosen);
    options_->folder = folder_;
    return true;
  }

  std::vector<std::u16string> SelectedFiles() {
    std::vector<std::u16string> out;
    // Starting from -1 makes the list search from its first row; it answers -1 again when no
    // selected row is left.
    int64_t i = -1;
    while ((i = PlatformSendDlgItemMessage(hwnd, kFileDialogEntries, LVM_GETNEXTITEM, static_cast<uint64_t>(i),
                                           LVNI_SELECTED)) >= 0) {
      if (static_cast<size_t>(i) < entries_.size() && !entries_[i].folder) out.push_back(Join(folder_, entries_[i].name));
    }
    return out;
  }

  void OnListNotify(int32_t list, int32_t code, const LNotifyListView* notice) {
    const int32_t item = notice->item;
    if (list == kFileDialogPlaces) {
      if ((code == LVN_ITEMCHANGED || code == NM_DBLCLK) && item >= 0 && static_cast<size_t>(item) < places_.size()) {
        const uint32_t state = static_cast<uint32_t>(
            PlatformSendDlgItemMessage(hwnd, kFileDialogPlaces, LVM_GETITEMSTATE, static_cast<uint64_t>(item), LVIS_SELECTED));
        // Change notices also come for rows losing the selection, so the current state is asked
        // for. Comparing with folder_ keeps a double click on a place already shown from reading
        // the folder again.
        if ((state & LVIS_SELECTED) && places_[item].folder != folder_) ShowFolder(places_[item].folder);
      }
      return;
    }
    if (item < 0 || static_cast<size_t>(item) >= entries_.size()) return;
    const LEntry& entry = entries_[item];
    if (code == NM_DBLCLK || code == LVN_ITEMACTIVATE) {
      if (entry.folder) {
        ShowFolder(Join(folder_, entry.name));
        PlatformSetDlgItemText(hwnd, kFileDialogName, u"");
      } else {
        PlatformSetDlgItemText(hwnd, kFileDialogName, entry.name.c_str());
        // Posted rather than sent, so the list finishes its own notification before OnOK can close
        // the dialog.
        PlatformPostWindowMessage(hwnd, WM_COMMAND, IDOK, 0);
      }
    } else if (code == LVN_ITEMCHANGED) {
      const uint32_t state = static_cast<uint32_t>(
          PlatformSendDlgItemMessage(hwnd, kFileDialogEntries, LVM_GETITEMSTATE, static_cast<uint64_t>(item), LVIS_SELECTED));
      // Folder names go into the field as well, so OK after a single click opens that folder, or
      // picks it in a folder dialog.
      if (state & LVIS_SELECTED) PlatformSetDlgItemText(hwnd, kFileDialogName, entry.name.c_str());
    }
  }

  // Makes the folder current, refills the list and settles OK. okShown is the starting point and
  // the caller's folderChanged can only take OK away. The message appears just when a folder
  // dialog's OK was withdrawn by that check; otherwise the line is hidden, which also clears an
  // earlier refusal.
  void ShowFolder(const std::u16string& folder) {
    folder_ = folder;
    PlatformSetDlgItemText(hwnd, kFileDialogFolderText, folder_.c_str());
    FillEntries();
    okAllowed_ = options_->okShown;
    if (options_->folderChanged && !options_->folderChanged(folder_, options_->context)) okAllowed_ = false;
    PlatformShowWindow(PlatformGetDlgItem(hwnd, IDOK), okAllowed_ ? SW_SHOW : SW_HIDE);
    PlatformWindow message = PlatformGetDlgItem(hwnd, kFileDialogMessageText);
    if (options_->kind == kPickFolderDialog && options_->okShown && !okAllowed_) {
      PlatformSetWindowText(message, kCannotSelectLocation);
      PlatformShowWindow(message, SW_SHOW);
    } else {
      PlatformShowWindow(message, SW_HIDE);
    }
  }

  void FillEntries() {
    // The rows go before entries_ is cleared, and entries_ is complete and sorted before the first
    // row is inserted, so notices raised on the way find the right entry. A folder that cannot be
    // opened leaves the list empty.
    PlatformSendDlgItemMessage(hwnd, kFileDialogEntries, LVM_DELETEALLITEMS, 0, 0);
    entries_.clear();
    LFolderReader reader;
    if (reader.Open(folder_.c_str())) {
      const char16_t* patterns = nullptr;
      if (options_->kind != kPickFolderDialog && !options_->filters.empty())
        patterns = options_->filters[static_cast<size_t>(options_->filterIndex)].pattern;
      LFolderEntry e;
      while (reader.Next(&e)) {
        if (e.name[0] == u'.') continue;  // hidden, as file managers keep them
        const std::u16string name = e.name;
        // The kind is looked up per entry so that links to folders are listed as folders. Folders
        // skip the pattern test, since otherwise a filter such as "*.avi" would leave no way to go
        // deeper.
        const bool isFolder = KindOf(Join(folder_, name)) == kFileKindFolder;
        if (!isFolder && options_->kind == kPickFolderDialog) continue;
        if (!isFolder && patterns && !MatchesFilterPattern(name, patterns)) continue;
        entries_.push_back({name, isFolder});
      }
    }
    // Folders come first, then names by UTF-16 value, so "B" sorts before "a".
    std::stable_sort(entries_.begin(), entries_.end(), [](const LEntry& a, const LEntry& b) {
      if (a.folder != b.folder) return a.folder;
      return a.name < b.name;
    });
    for (size_t i = 0; i < entries_.size(); ++i) {
      InsertItem(kFileDialogEntries, static_cast<int32_t>(i), entries_[i].folder ? entries_[i].name + u"/" : entries_[i].name);
    }
  }

  LFileDialogOptions* options_;
  std::vector<std::u16string>* paths_;
  std::vector<LFilePlace> places_;
  std::vector<LEntry> entries_;
  std::u16string folder_;
  // False while the folder shown may not be chosen. OnOK tests it again as well as hiding the
  // button, since its own call to ShowFolder can change it.
  bool okAllowed_ = true;
};

}  // namespace

// Splits name and pattern pairs, each string ending in NUL and the list in an empty name:
// "Video\0*.avi;*.mp4\0All\0*.*\0\0" gives two specs. They point into text rather than copying it,
// so text must outlive them. Null text gives none.
int32_t ParseFilterList(const char16_t* text, std::vector<LFileFilterSpec>* specs) {
  specs->clear();
  if (!text) return 0;
  const char16_t* p = text;
  while (*p) {
    const char16_t* name = p;
    p += std::char_traits<char16_t>::length(p) + 1;
    if (!*p) break;  // a name without patterns ends the list
    const char16_t* pattern = p;
    p += std::char_traits<char16_t>::length(p) + 1;
    specs->push_back({name, pattern});
  }
  return static_cast<int32_t>(specs->size());
}

// Tries each pattern between semicolons, ignoring case: "*.avi; *.MP4" takes "clip.mp4". Null
// patterns take every name, an empty string takes none.
bool MatchesFilterPattern(const std::u16string& name, const char16_t* patterns) {
  if (!patterns) return true;
  const std::string narrow = Narrow(name);
  const std::u16string all(patterns);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(u';', start);
    if (end == std::u16string::npos) end = all.size();
    std::u16string one = all.substr(start, end - start);
    // Leading blanks are removed; a piece of nothing but blanks becomes empty and is skipped.
    one.erase(0, one.find_first_not_of(u' '));
    // "*.*" is answered here because fnmatch would demand a dot and turn away a name like
    // "README".
    if (one == u"*" || one == u"*.*") return true;
    if (!one.empty() && fnmatch(Narrow(one).c_str(), narrow.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Home comes first when there is one, then the root, then the mounts in table order. The root's
// own mount is skipped because "File System" already stands for it.
std::vector<LFilePlace> ListFilePlaces() {
  std::vector<LFilePlace> places;
  const std::string home = PlatformHomeFolder();
  if (!home.empty()) places.push_back({u"Home", Wide(home), kDriveFixed});
  places.push_back({u"File System", u"/", kDriveFixed});
  for (const LMountEntry& m : PlatformMountTable()) {
    if (m.folder == "/" || PlatformIsPseudoFileSystem(m.type)) continue;
    // Mounts of the system's own (/proc, /sys, /dev, /run except media
    // mounted for the user, /boot) are no places for files.
    const std::string& f = m.folder;
    auto under = [&](const char* top) {
      const size_t n = std::char_traits<char>::length(top);
      // A match must end at a whole component: "/dev" covers "/dev/shm" but not "/devices".
      return f.compare(0, n, top) == 0 && (f.size() == n || f[n] == '/');
    };
    if (under("/proc") || under("/sys") || under("/dev") || under("/boot") || (under("/run") && !under("/run/media")))
      continue;
    const size_t slash = f.find_last_of('/');
    places.push_back({Wide(f.substr(slash + 1)), Wide(f), PlatformDriveTypeOfMount(m)});
  }
  return places;
}

// Bit n of the mask allows drive type n, and a mask of 0 allows every folder. For example, 0x0C
// allows types 2 and 3. A type of 8 or more has no bit in the mask and is refused.
bool FolderAllowedByMask(const std::u16string& folder, uint8_t driveMask) {
  if (driveMask == 0) return true;
  // Kept in a local because the mount found below points into it.
  const std::vector<LMountEntry> table = PlatformMountTable();
  const LMountEntry* mount = PlatformMountHolding(table, Narrow(folder));
  const uint32_t type = mount ? PlatformDriveTypeOfMount(*mount) : PlatformGetDriveType(folder.c_str());
  return type < 8 && (driveMask >> type & 1) != 0;
}

// Runs the dialog to its end and empties paths first, so that they hold something only when the
// answer is kFileDialogChosen. The options are updated in place, so the caller can read the folder
// and filter last used.
int32_t RunFileDialog(PlatformWindow owner, LFileDialogOptions* options, std::vector<std::u16string>* paths) {
  if (!options || !paths) return kFileDialogFailed;
  paths->clear();
  const bool multi = options->kind == kOpenFileDialog && (options->flags & kFileDialogMultiSelect);
  const uint32_t listStyle = kChild | WS_BORDER | WS_TABSTOP | LVS_SHOWSELALWAYS;
  const LDialogTableItem items[] = {
      {kStaticClassName, kFileDialogFolderText, u"", kChild | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 0, 7, 7, kWidth - 14, 10},
      {kListViewClassName, kFileDialogPlaces, u"", listStyle | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL, 0, 7, 20, 86, 140},
      {kListViewClassName, kFileDialogEntries, u"", listStyle | LVS_REPORT | LVS_NOCOLUMNHEADER | (multi ? 0u : LVS_SINGLESEL), 0, 98, 20,
       kWidth - 105, 140},
      {kStaticClassName, kFileDialogMessageText, u"", kChild | SS_LEFT | SS_NOPREFIX, 0, 98, 163, kWidth - 105, 10},
      {kStaticClassName, kFileDialogNameLabel, u"", kChild | SS_LEFT, 0, 7, 180, 40, 10},
      {kEditClassName, kFileDialogName, u"", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 50, 178, 190, 12},
      {kComboBoxClassName, kFileDialogTypes, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 245, 178, kWidth - 252, 100},
      {kStaticClassName, kFileDialogAddedText, u"", kChild | SS_LEFT, 0, 7, 197, 120, 10},
      {kButtonClassName, IDOK, u"Open", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kWidth - 114, 194, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, kWidth - 57, 194, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  table.cx = kWidth;
  table.cy = kHeight;
  table.caption = u"";
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LFileDialogWindow dialog(options, paths);
  // Preset to the cancel value, so a loop that ends without OK counts as cancelled.
  dialog.result = 2;
  const PlatformWindow made = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                                                reinterpret_cast<int64_t>(&dialog));
  if (!made) return kFileDialogFailed;
  PlatformShowWindow(made, SW_SHOW);
  // The owner may be a child window, so its top-level window is the one disabled. This happens
  // after creation has succeeded, which means a failed creation cannot leave it disabled.
  const PlatformWindow root = owner ? PlatformGetAncestor(owner, GA_ROOT) : 0;
  if (root) PlatformEnableWindow(root, false);
  dialog.RunLoop();
  if (root) PlatformEnableWindow(root, true);
  if (dialog.result != 1) {
    paths->clear();
    return kFileDialogCancelled;
  }
  return paths->empty() ? kFileDialogFailed : kFileDialogChosen;
}

// folder is both input and output: the dialog starts there, and on success it receives the folder
// of the first path. Cancelling or failing leaves it alone, and null is allowed.
bool ShowOpenFileDialog(PlatformWindow owner, std::vector<std::u16string>* paths, const char16_t* title,
                        std::u16string* folder, const std::vector<LFileFilterSpec>& filters,
                        const char16_t* defaultExtension, const char16_t* okLabel, bool multiSelect) {
  LFileDialogOptions o;
  o.kind = kOpenFileDialog;
  o.flags = kFileDialogFileMustExist | kFileDialogPathMustExist | (multiSelect ? kFileDialogMultiSelect : 0);
  o.filters = filters;
  o.title = title ? title : u"Open";
  if (okLabel) o.okLabel = okLabel;
  if (defaultExtension) o.defaultExtension = defaultExtension;
  if (folder) o.startFolder = *folder;
  if (RunFileDialog(owner, &o, paths) != kFileDialogChosen) return false;
  if (folder) *folder = ParentOf(paths->front());
  return true;
}

bool ShowAddFilesDialog(PlatformWindow owner, std::vector<std::u16string>* paths, const char16_t* deviceHint,
                        const std::vector<LFileFilterSpec>& filters, const char16_t* defaultExtension,
                        std::u16string* errorText) {
  if (!paths) return false;
  LFileDialogOptions o;
  o.kind = kOpenFileDialog;
  o.flags = kFileDialogFileMustExist | kFileDialogPathMustExist | kFileDialogMultiSelect;
  o.filters = filters;
  o.title = u"Add Files To Your Project";
  if (defaultExtension) o.defaultExtension = defaultExtension;
  // Starts in the first place whose folder or name contains the hint, ignoring case. Without a
  // match startFolder stays empty and the dialog opens at home.
  if (deviceHint && *deviceHint) {
    for (const LFilePlace& place : ListFilePlaces()) {
      if (StrStrNoCaseW(place.folder.c_str(), deviceHint) || StrStrNoCaseW(place.name.c_str(), deviceHint)) {
        o.startFolder = place.folder;
        break;
      }
    }
  }
  // The choice is collected apart from paths, which ImportChosenItems fills; cancelling leaves the
  // caller's list untouched.
  std::vector<std::u16string> chosen;
  if (RunFileDialog(owner, &o, &chosen) != kFileDialogChosen) return false;
  std::vector<LChosenItem> items;
  for (std::u16string& path : chosen) items.push_back({std::move(path), nullptr});
  return ImportChosenItems(owner, items, paths, errorText);
}

int32_t ShowSaveProjectDialog(PlatformWindow owner, std::u16string* path, const char16_t* initialFolder,
                              const std::vector<LFileFilterSpec>& filters) {
  if (!path) return kFileDialogFailed;
  LFileDialogOptions o;
  o.kind = kSaveFileDialog;
  o.flags = kFileDialogOverwritePrompt | kFileDialogPathMustExist;
  o.filters = filters;
  o.title = u"Save Project As";
  o.defaultExtension = u"kqj";
  if (initialFolder) o.startFolder = initialFolder;
  std::vector<std::u16string> chosen;
  const int32_t result = RunFileDialog(owner, &o, &chosen);
  // *path changes only when a file was chosen, so the caller's old name survives a cancel.
  if (result == kFileDialogChosen) *path = chosen.front();
  return result;
}

int32_t ShowPickFolderDialog(PlatformWindow owner, std::u16string* folder, const char16_t* title,
                             const LFolderPickerOptions& options) {
  if (!folder) return kFileDialogFailed;
  LFileDialogOptions o;
  o.kind = kPickFolderDialog;
  o.title = title ? title : u"Select Folder";
  o.startFolder = *folder;
  // A local copy, because context is a plain non-const pointer; it lives until RunFileDialog
  // returns, and the callback reads the drive mask from it for every folder shown.
  LFolderPickerOptions picker = options;
  o.context = &picker;
  o.folderChanged = [](const std::u16string& shown, void* context) {
    return FolderAllowedByMask(shown, static_cast<LFolderPickerOptions*>(context)->driveMask);
  };
  std::vector<std::u16string> chosen;
  const int32_t result = RunFileDialog(owner, &o, &chosen);
  if (result != kFileDialogChosen) return result;
  // A path of more than 259 UTF-16 units is reported as failed, with *folder unchanged.
  if (chosen.front().size() > 259) return kFileDialogFailed;
  *folder = chosen.front();
  return kFileDialogChosen;
}
