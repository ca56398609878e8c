// The main window's Help menu: its table of items, the distributor's home
// page item, the Exit item of the first menu and the "Beta" item of recent
// builds.
#pragma once

#include <cstdint>

// One entry of a menu table. A text with an id of 0 or more is a command
// item; a text with id -1 opens a submenu that runs to the next entry
// without text and with a negative id; an entry without text and with an id
// of 0 or more is a separator. picture: a menu bitmap resource, or -1.
struct LMenuTableEntry {
  int16_t id;
  const char16_t* text;
  int32_t picture;
};

// The Help table, in order.
extern const LMenuTableEntry kHelpMenuTable[];
extern const int32_t kHelpMenuTableCount;

// The menu bar while the main window builds it; the window framework
// implements it. Texts are copied during the call.
class LMenuBarBuilder {
 public:
  virtual ~LMenuBarBuilder() = default;
  // Appends an owner-drawn popup built from the table.
  virtual void AppendPopup(const char16_t* title, const LMenuTableEntry* entries, int32_t count) = 0;
  // Appends an item to the bar's first menu (a null text: a separator), its
  // shortcut text (or null) after a tab.
  virtual void AppendToFirstMenu(int16_t id, const char16_t* text, const char16_t* shortcut) = 0;
  // Appends a right-justified, owner-drawn item to the bar itself.
  virtual void AppendBarItem(int16_t id, const char16_t* text) = 0;
};

// Builds the Help popup "&Help" from the table: with a distributor name,
// "<name> Home Page" (9001) stands directly above "Roduvido Home Page";
// without related programs to offer, item 9002 is left out. Then the
// separator and "E&xit" (Alt+F4) end the first menu, and while the build is
// recent (IsBuildRecent) the bar gets "Beta" (9011).
void BuildHelpMenu(LMenuBarBuilder* bar, bool buildRecent, int32_t relatedPrograms);
