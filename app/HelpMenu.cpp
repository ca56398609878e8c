/*
 * Copies a constant menu table into a local array, adding or leaving out single items on the way,
 * and hands the result to the menu bar builder. The popup goes first, then the end of the first
 * menu, and last the optional item on the bar itself.
 */
#include "app/HelpMenu.h"

#include "app/Distributor.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"

// An id of -1 with text must be matched by a later -1 without text, which closes the submenu.
// BuildHelpMenu looks for 9005 and 9002 by number, so renumbering them here alone would stop its
// adjustments.
const LMenuTableEntry kHelpMenuTable[] = {
    {9, u"&Help Contents", -1},
    {9050, nullptr, -1},
    {9005, u"Roduvido Home Page", -1},
    {-1, u"Share Roduvido", -1},
    {9310, u"Share on Facebook", 432},
    {9311, u"Share on X", 440},
    {9316, u"Share on LinkedIn", 435},
    {-1, nullptr, -1},
    {0, nullptr, -1},
    {9006, u"Technical Support Page", -1},
    {9014, u"Roduvido Community Forum", -1},
    {9007, u"Send Improvement Suggestion or Feedback", -1},
    {9008, u"Send Bug Report", -1},
    {9002, u"&Install Optional Tools and Extras...", -1},
    {9003, u"&Check for Updated Version...", -1},
    {9010, u"Sign Up to Newsletter", -1},
    {9046, u"QVX Software Blog", -1},
    {0, nullptr, -1},
    {9030, u"Like QVX Software on Facebook", 433},
    {9044, u"Follow QVX Software on X", 440},
    {9045, u"Join our Facebook Group", 442},
    {0, nullptr, -1},
    {-1, u"QVX Account", -1},
    {9040, u"Signup", -1},
    {9041, u"Login", -1},
    {9042, u"Logout", -1},
    {-1, nullptr, -1},
    {0, nullptr, -1},
    {9012, u"Video Software Download Catalog", -1},
    {9009, u"QVX Software Home Page", -1},
    {9090, u"&About Roduvido...", -1},
};
const int32_t kHelpMenuTableCount = sizeof kHelpMenuTable / sizeof kHelpMenuTable[0];

void BuildHelpMenu(LMenuBarBuilder* bar, bool buildRecent, int32_t relatedPrograms) {
  char16_t name[260];
  ReadDistributorName(name, u"");
  // Must stay alive until AppendPopup returns, because the added entry points into it.
  char16_t distributorItem[260];
  LFixedStringW text(distributorItem, 260);
  FormatString(&text, u"%s Home Page", FormatArgs(name).data());
  text.Terminate();

  // The extra slot is for the distributor's item, added at most once because 9005 occurs once in
  // the table.
  LMenuTableEntry entries[sizeof kHelpMenuTable / sizeof kHelpMenuTable[0] + 1];
  int32_t count = 0;
  for (const LMenuTableEntry& entry : kHelpMenuTable) {
    if (entry.id == 9005 && entry.text && name[0]) entries[count++] = {9001, distributorItem, -1};
    if (entry.id == 9002 && entry.text && relatedPrograms <= 0) continue;
    entries[count++] = entry;
  }
  bar->AppendPopup(u"&Help", entries, count);

  bar->AppendToFirstMenu(0, nullptr, nullptr);
  bar->AppendToFirstMenu(801, u"E&xit", u"Alt+F4");
  if (buildRecent) bar->AppendBarItem(9011, u"Beta");
}
