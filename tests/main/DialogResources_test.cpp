// Every dialog the program registers at start-up, walked: it reads to its
// end, its items have unique ids, lie inside it, use classes the program
// knows, and at most one of them is the default button; its menu exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ProgramWorld.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/window/WindowBase.h"

namespace {

bool KnownClass(const std::u16string& name) {
  // The standard control classes and the dialog class; more join as their
  // controls are built.
  static const std::set<std::u16string> known = {u"Button", u"Edit",     u"Static",
                                                 u"ListBox", u"ScrollBar", u"ComboBox", u"#32770",
                                                 u"msctls_updown32", u"msctls_trackbar32", u"LPC"};
  return known.count(name) > 0;
}

TEST(DialogResources, EveryRegisteredDialogIsWellFormed) {
  program_test::World();
  std::vector<int32_t> ids = PlatformResourceIds(RT_DIALOG);
  ASSERT_FALSE(ids.empty());
  for (int32_t id : ids) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(PlatformFindResource(RT_DIALOG, id, &data, &size));
    LDialogTemplateInfo info;
    ASSERT_TRUE(PlatformParseDialogTemplate(data, size, &info)) << id;
    EXPECT_EQ(info.size, size) << id;
    if (info.menuOrdinal) {
      PlatformMenu menu = PlatformLoadMenu(info.menuOrdinal);
      EXPECT_NE(menu, 0u) << id;
      PlatformDestroyMenu(menu);
    }
    std::set<uint32_t> itemIds;
    int defaults = 0;
    for (const LDialogItemTemplate& item : info.items) {
      EXPECT_TRUE(itemIds.insert(item.id).second || item.id == 0xFFFF) << id << " item " << item.id;
      EXPECT_TRUE(KnownClass(item.className)) << id << " item " << item.id;
      bool sized = info.cx > 0 && info.cy > 0;
      if (sized) {
        EXPECT_GE(item.x, 0);
        EXPECT_GE(item.y, 0);
        EXPECT_LE(item.x + item.cx, info.cx) << id << " item " << item.id;
        // A combo box's height is that of its dropped list: its closed
        // field (14 units) must fit.
        const int32_t shownHeight = item.className == u"ComboBox" ? std::min<int32_t>(item.cy, 14) : item.cy;
        EXPECT_LE(item.y + shownHeight, info.cy) << id << " item " << item.id;
      }
      defaults += item.className == u"Button" && (item.style & 0xF) == BS_DEFPUSHBUTTON;
    }
    EXPECT_LE(defaults, 1) << id;
  }
  // The frame every framework dialog is made from.
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(PlatformFindResource(RT_DIALOG, 1, &data, &size));
  LDialogTemplateInfo main;
  ASSERT_TRUE(PlatformParseDialogTemplate(data, size, &main));
  EXPECT_TRUE(main.extended);
  EXPECT_EQ(main.style, 0x82CF084Cu);
  EXPECT_EQ(main.x, 40);
  EXPECT_EQ(main.y, 40);
  EXPECT_EQ(main.menuOrdinal, 1);
  EXPECT_EQ(main.title, u"Roduvido Video Editor");
  EXPECT_TRUE(main.items.empty());
  PlatformMenu bar = PlatformLoadMenu(1);
  EXPECT_EQ(PlatformGetMenuItemCount(bar), 1);
  EXPECT_EQ(PlatformGetMenuItemID(bar, 0), 1000);
  PlatformDestroyMenu(bar);
}

TEST(DialogResources, TheMainDialogIsMadeFromResourceOneWithTheTemplateFont) {
  program_test::World();
  LWindow main;
  PlatformWindow w = CreateMainDialogFromResource(&main);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(main.hwnd, w);
  char16_t title[64];
  PlatformGetWindowText(w, title, 64);
  EXPECT_EQ(std::u16string(title), u"Roduvido Video Editor");
  EXPECT_EQ(static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE)), 0x82CF084Cu & ~WS_VISIBLE);
  LRect r{0, 0, 4, 8};
  PlatformMapDialogRect(w, &r);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 13);
  // It wears menu 1 as its bar, which the window object reads.
  ASSERT_NE(PlatformGetMenu(w), 0u);
  EXPECT_EQ(main.GetMenu(), PlatformGetMenu(w));
  EXPECT_EQ(PlatformGetMenuItemID(PlatformGetMenu(w), 0), 1000);
  LMenuBarInfo bar;
  ASSERT_TRUE(PlatformGetMenuBarInfo(w, OBJID_MENU, 0, &bar));
  EXPECT_EQ(bar.bar.Height(), kMenuBarHeight);
  PlatformDestroyWindow(w);
}

TEST(DialogResources, ASecondDialogWithATakenIdIsRefused) {
  program_test::World();
  LDialogTable again{1, WS_POPUP, 0, 0, 0, 10, 10, u"Again", 0, nullptr, 0};
  int32_t clash = 0;
  EXPECT_FALSE(PlatformAddDialogTables(&again, 1, &clash));
  EXPECT_EQ(clash, 1);
  const uint8_t* data = nullptr;
  size_t size = 0;
  PlatformFindResource(RT_DIALOG, 1, &data, &size);
  LDialogTemplateInfo kept;
  ASSERT_TRUE(PlatformParseDialogTemplate(data, size, &kept));
  EXPECT_EQ(kept.title, u"Roduvido Video Editor") << "the first stays";
}

}  // namespace
