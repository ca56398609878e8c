/*
 * Checks the binary dialog templates from both sides: bytes are parsed into LDialogTemplateInfo,
 * and LDialogTable descriptions are compiled into bytes. LBytes spells out a standard template by
 * hand, while compiled tables supply the extended form, so the parser meets both. Further tests
 * cut templates short, swap their font and swap it back, and compare compiled bytes with those of
 * windres where it is installed. The last test works out the rectangles given to items that have
 * none, first directly and then through the compiler.
 */
#include "platform/DialogTemplate.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "WindresFile.h"
#include "platform/Dialog.h"
#include "platform/testing/DialogTestControls.h"

namespace {

// Builds little-endian template bytes; the methods return the object, so a template reads as one
// chain in field order.
class LBytes {
 public:
  // Low byte first: 0x4321 is stored as 21 43.
  LBytes& Word(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // Low word first, so 0xA1B2C3D4 becomes D4 C3 B2 A1, the order the creation data is later
  // compared in.
  LBytes& Dword(uint32_t v) { return Word(static_cast<uint16_t>(v)).Word(static_cast<uint16_t>(v >> 16)); }
  // UTF-16 units followed by a zero word; an empty string is therefore just that one zero word.
  LBytes& Text(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    return Word(0);
  }
  // Pads to a multiple of four counted from the start of the buffer. Items must begin on such a
  // boundary, and the strings before them can end off it.
  LBytes& Align() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// A standard template: a named menu, an ordinal class, a title, a font and
// two items, the second with four bytes of creation data.
std::vector<uint8_t> StandardTemplate() {
  LBytes b;
  // Style, extended style, item count 2, then x, y, cx and cy. DS_SETFONT is what makes the point
  // size and face after the title part of the header.
  b.Dword(WS_POPUP | DS_SETFONT).Dword(0).Word(2).Word(1).Word(2).Word(100).Word(50);
  // A name is written as text, an ordinal as 0xFFFF and a number: the menu is "M", the class
  // 0x4321.
  b.Text(u"M").Word(0xFFFF).Word(0x4321).Text(u"Title").Word(9).Text(u"Face");
  // An item is style, extended style, x, y, cx, cy and a 16-bit id.
  b.Align().Dword(WS_CHILD | WS_TABSTOP).Dword(0).Word(5).Word(6).Word(40).Word(14).Word(1);
  // 0x80 is the ordinal of the standard button class. The closing zero says there is no creation
  // data.
  b.Word(0xFFFF).Word(0x80).Text(u"OK").Word(0);
  b.Align().Dword(WS_CHILD).Dword(0).Word(1).Word(2).Word(3).Word(4).Word(7);
  // Here the title is the ordinal 5. The count 6 is two bytes for the count word itself plus four
  // of data.
  b.Text(u"Foo").Word(0xFFFF).Word(5).Word(6).Dword(0xA1B2C3D4);
  return b.bytes;
}

TEST(DialogTemplates, BothFormsReadToTheirEnd) {
  std::vector<uint8_t> plain = StandardTemplate();
  LDialogTemplateInfo info;
  ASSERT_TRUE(PlatformParseDialogTemplate(plain.data(), plain.size(), &info));
  EXPECT_FALSE(info.extended);
  EXPECT_EQ(info.size, plain.size()) << "the creation-data count includes its own word";
  EXPECT_EQ(info.menuName, u"M");
  EXPECT_EQ(info.classOrdinal, 0x4321);
  EXPECT_EQ(info.title, u"Title");
  EXPECT_EQ(info.pointSize, 9);
  EXPECT_EQ(info.face, u"Face");
  ASSERT_EQ(info.items.size(), 2u);
  // The ordinal 0x80 in the bytes comes back as the class name.
  EXPECT_EQ(info.items[0].className, u"Button");
  EXPECT_EQ(info.items[0].title, u"OK");
  EXPECT_EQ(info.items[0].cx, 40);
  EXPECT_EQ(info.items[1].className, u"Foo");
  EXPECT_EQ(info.items[1].titleOrdinal, 5);
  EXPECT_EQ(info.items[1].creationData, (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));

  const LDialogTableItem items[] = {{u"button", 1, u"OK", WS_CHILD, 0, 1, 2, 3, 4},
                                    {u"Foo", 9, u"", WS_CHILD, WS_EX_CLIENTEDGE, 5, 6, 7, 8}};
  // The table asks for no DS_SETFONT; the compiler adds it because it writes a font, as the style
  // check below shows. The lower-case "button" also shows that standard classes are recognised
  // without regard to case.
  LDialogTable table{3, WS_POPUP, WS_EX_TOOLWINDOW, 40, 40, 0, 0, u"Cap", 1, items, 2};
  std::vector<uint8_t> ex = PlatformCompileDialogTable(table);
  // Creation data of an extended item counts only the data.
  ex[ex.size() - 2] = 3;
  // The template ends in the last item's count word, whose low byte has just become 3, so these
  // three bytes complete it.
  ex.insert(ex.end(), {0xAA, 0xBB, 0xCC});
  ASSERT_TRUE(PlatformParseDialogTemplate(ex.data(), ex.size(), &info));
  EXPECT_TRUE(info.extended);
  EXPECT_EQ(info.size, ex.size());
  EXPECT_EQ(info.style, WS_POPUP | DS_SETFONT);
  EXPECT_EQ(info.exStyle, WS_EX_TOOLWINDOW);
  EXPECT_EQ(info.menuOrdinal, 1);
  EXPECT_EQ(info.face, kDialogFace);
  ASSERT_EQ(info.items.size(), 2u);
  EXPECT_EQ(info.items[0].classOrdinal, 0x80) << "standard classes are written as ordinals";
  EXPECT_EQ(info.items[1].exStyle, WS_EX_CLIENTEDGE);
  EXPECT_EQ(info.items[1].id, 9u);
  EXPECT_EQ(info.items[1].creationData.size(), 3u);
}

TEST(DialogTemplates, ATemplateCutShortAnywhereIsRefusedWithoutReadingPastIt) {
  const LDialogTableItem items[] = {{u"Foo", 9, u"Text", WS_CHILD, 0, 5, 6, 7, 8}};
  LDialogTable table{3, WS_POPUP, 0, 0, 0, 10, 10, u"Cap", 0, items, 1};
  for (const std::vector<uint8_t>& whole : {StandardTemplate(), PlatformCompileDialogTable(table)}) {
    // n stops one short of the full size, since the whole template is valid. At n = 0 the vector
    // is empty and its data() may be null.
    for (size_t n = 0; n < whole.size(); ++n) {
      // Each prefix in a block of exactly its size, so a read beyond shows.
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      LDialogTemplateInfo info;
      EXPECT_FALSE(PlatformParseDialogTemplate(cut.data(), cut.size(), &info)) << n;
      std::vector<uint8_t> copy = cut;
      EXPECT_FALSE(PlatformSetDialogTemplateFont(&copy, 8, kDialogFace)) << n;
      // A refused font change must leave the caller's bytes untouched, not half rewritten.
      EXPECT_EQ(copy, cut);
    }
  }
}

TEST(DialogTemplates, AFontRewrittenTemplateMakesTheSameControlsAtTheSamePlaces) {
  dialog_test::EnsureTestControls();
  const LDialogTableItem items[] = {
      {dialog_test::kEdit, 10, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 7, 7, 100, 12},
      {dialog_test::kButton, IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 60, 25, 50, 14}};
  LDialogTable table{3, WS_POPUP, 0, 0, 0, 120, 46, u"Font", 0, items, 2};
  std::vector<uint8_t> original = PlatformCompileDialogTable(table);
  // Another face of another length moves the items in the bytes.
  std::vector<uint8_t> other = original;
  // The longer face name pushes the items further back, so their four-byte padding has to be
  // worked out again.
  ASSERT_TRUE(PlatformSetDialogTemplateFont(&other, 8, u"Liberation Sans"));
  LDialogTemplateInfo info;
  ASSERT_TRUE(PlatformParseDialogTemplate(other.data(), other.size(), &info));
  EXPECT_EQ(info.face, u"Liberation Sans");
  EXPECT_EQ(info.charSet, 1);
  std::vector<uint8_t> back = other;
  ASSERT_TRUE(PlatformSetDialogTemplateFont(&back, 8, kDialogFace));
  EXPECT_EQ(back, original) << "rewriting to the old face gives the old bytes";
  // Creates the dialog and notes its children in order. LRect serves only as a holder of four
  // numbers here: right carries the control id and bottom the width.
  auto layout = [](const std::vector<uint8_t>& bytes) {
    PlatformWindow d = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, nullptr, 0);
    std::vector<LRect> rects;
    for (PlatformWindow c = PlatformGetWindow(d, GW_CHILD); c; c = PlatformGetWindow(c, GW_HWNDNEXT)) {
      LRect r;
      PlatformGetWindowRect(c, &r);
      rects.push_back({r.left, r.top, PlatformGetDlgCtrlID(c), r.Width()});
    }
    PlatformDestroyWindow(d);
    return rects;
  };
  std::vector<LRect> a = layout(original), b = layout(other);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].left, b[i].left);
    EXPECT_EQ(a[i].top, b[i].top);
    // Compares control ids, and the next line compares widths.
    EXPECT_EQ(a[i].right, b[i].right);
    EXPECT_EQ(a[i].bottom, b[i].bottom);
  }
}

TEST(DialogTemplateJudges, WindresTemplatesReadToTheirSizeAndOurTablesMatchItsBytes) {
  if (!WindresInstalled()) GTEST_SKIP() << "windres is not installed";
  std::string said;
  auto all = WindresCompile("1 DIALOG 10, 10, 100, 50\n"
           "STYLE 0x80C00040\n"
           "CAPTION \"Plain\"\n"
           "FONT 8, \"MS Shell Dlg\"\n"
           "BEGIN\n"
           "  PUSHBUTTON \"OK\", 1, 5, 5, 40, 14\n"
           "  CONTROL \"Text\", 7, \"FooClass\", 0x10000, 1, 2, 3, 4\n"
           "END\n"
           "2 DIALOGEX 40, 40, 0, 0\n"
           "STYLE 0x82CF084C\n"
           "CAPTION \"Roduvido Video Editor\"\n"
           "MENU 1\n"
           "FONT 8, \"MS Shell Dlg 2\"\n"
           "BEGIN\n"
           "  CONTROL \"&OK\", 1, \"TESTBUTTON\", 0x50010001, 46, 55, 50, 14\n"
           "  CONTROL \"\", 9, \"FooClass\", 0x50000000, 1, 2, 3, 4, 0x200\n"
           "END\n", &said);
  std::map<uint16_t, std::vector<uint8_t>> dialogs;
  // The key is resource type and id; type 5 is a dialog.
  for (const auto& [key, block] : all)
    if (key.first == 5) dialogs[key.second] = block;
  ASSERT_EQ(dialogs.size(), 2u) << said;
  for (const auto& [id, block] : dialogs) {
    LDialogTemplateInfo info;
    ASSERT_TRUE(PlatformParseDialogTemplate(block.data(), block.size(), &info)) << id;
    // The parser has to end exactly where windres ended, padding and creation data included.
    EXPECT_EQ(info.size, block.size()) << id;
    EXPECT_EQ(info.items.size(), 2u) << id;
  }
  LDialogTemplateInfo plain;
  PlatformParseDialogTemplate(dialogs[1].data(), dialogs[1].size(), &plain);
  EXPECT_FALSE(plain.extended);
  EXPECT_EQ(plain.face, u"MS Shell Dlg");
  EXPECT_EQ(plain.items[1].className, u"FOOCLASS") << "windres writes class names in capitals";
  EXPECT_EQ(plain.items[1].title, u"Text");

  // windres writes even the standard classes as (capital) names, where we
  // write their ordinals, so the judged dialog uses classes of its own.
  const LDialogTableItem items[] = {{u"TESTBUTTON", 1, u"&OK", 0x50010001, 0, 46, 55, 50, 14},
                                    {u"FOOCLASS", 9, u"", 0x50000000, 0x200, 1, 2, 3, 4}};
  // The fields come in another order than in the script: the class leads, and the extended style
  // stands before the rectangle instead of last. The comparison is byte for byte, so padding
  // counts too.
  LDialogTable table{2, 0x82CF084C, 0, 40, 40, 0, 0, u"Roduvido Video Editor", 1, items, 2};
  EXPECT_EQ(PlatformCompileDialogTable(table), dialogs[2]);
}

}  // namespace

namespace {

// An all-zero rectangle means the item has to be placed. The first item has its own rectangle and
// keeps it.
TEST(DialogGeometry, ItemsWithoutARectangleFollowTheOneRule) {
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  const LDialogTableItem items[] = {
      {u"Static", 100, u"Placed", kChild, 0, 7, 7, 80, 10},
      {u"Edit", 101, u"", kChild | WS_TABSTOP, 0, 0, 0, 0, 0},
      {u"Static", 102, u"", kChild, 0, 0, 0, 0, 0},
      {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, 0},
      {u"Button", IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 0, 0, 0, 0},
      {u"Button", 9, u"Help", kChild | WS_TABSTOP, 0, 0, 0, 0, 0},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION;
  table.cx = 200;
  table.cy = 100;
  table.items = items;
  table.itemCount = 6;
  struct LPlace {
    int16_t x, y, cx, cy;
  };
  // Margins are 7 and gaps 4. The edit goes below the label at 7 + 10 + 4 = 21 and is 200 - 2 * 7
  // = 186 wide; the next static follows at 21 + 14 + 4 = 39. The buttons form a bottom row at y =
  // 100 - 7 - 14 = 79, aligned right: the last at 200 - 7 - 50 = 143, the others 54 further left
  // each time.
  const LPlace sized[] = {{7, 7, 80, 10}, {7, 21, 186, 14}, {7, 39, 186, 14},
                          {35, 79, 50, 14}, {89, 79, 50, 14}, {143, 79, 50, 14}};
  std::vector<LDialogTableItem> placed = PlatformPlaceMissingGeometry(table);
  ASSERT_EQ(placed.size(), 6u);
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ((std::vector<int>{placed[i].x, placed[i].y, placed[i].cx, placed[i].cy}),
              (std::vector<int>{sized[i].x, sized[i].y, sized[i].cx, sized[i].cy}))
        << "item " << i;
  }
  // A dialog without a size lays itself out: everything in the stack.
  table.cx = table.cy = 0;
  // With no bottom edge to sit on, the buttons continue the stack in steps of 18: 39 + 18 = 57 for
  // the first and 93 for the third.
  placed = PlatformPlaceMissingGeometry(table);
  EXPECT_EQ(placed[3].x, 7);
  EXPECT_EQ(placed[3].y, 57);
  EXPECT_EQ(placed[5].y, 93);
  // The compiled template carries the placed rectangles.
  table.cx = 200;
  table.cy = 100;
  // The table still has its zero rectangles, because the placed items were returned as a separate
  // vector; the compiler must fill them in itself.
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LDialogTemplateInfo info;
  ASSERT_TRUE(PlatformParseDialogTemplate(bytes.data(), bytes.size(), &info));
  ASSERT_EQ(info.items.size(), 6u);
  EXPECT_EQ(info.items[4].x, 89);
  EXPECT_EQ(info.items[4].cx, 50);
}

}  // namespace
