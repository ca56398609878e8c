/*
 * Sends window messages to a small dialog and checks which commands the ready-made handlers turn
 * them into. Each test attaches handlers to the fixture's window, sends a notification, scroll,
 * broadcast, measure or draw message, and compares the result with the command log, the control's
 * state or the pixels. Most records are built by hand, so a handler sees exactly the ids, codes
 * and flags under test. The log keeps growing until a test clears it, so the expected lists depend
 * on where those clears stand.
 */
#include "ui/window/ReadyMadeHandlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DeviceBroadcast.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/StatusBar.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

// A window that keeps every command it is sent: (low word, high word).
class CommandLog : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t code) override { commands.push_back({id, code}); }
  std::vector<std::pair<uint16_t, uint32_t>> commands;
};
using Commands = std::vector<std::pair<uint16_t, uint32_t>>;

class ReadyMadeHandlers : public ::testing::Test {
 protected:
  // The dialog is compiled from an empty table, and the address of the log window travels as the
  // creation parameter. That is how the dialog procedure ties the new handle to the object, so
  // window.hwnd is set once creation returns.
  void SetUp() override {
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 200, 100, u"Handlers", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&window));
    ASSERT_NE(window.hwnd, 0u);
  }
  void TearDown() override { PlatformDestroyWindow(window.hwnd); }
  // The id goes in the parameter that would hold a menu for a top-level window. Children share one
  // position and size, since the tests tell them apart by id or handle and not by place.
  PlatformWindow Child(const char16_t* className, int32_t id, uint32_t style = 0) {
    return PlatformCreateWindow(0, className, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 20, window.hwnd,
                                static_cast<uint64_t>(id), nullptr);
  }
  int64_t Notify(const void* record) {
    return PlatformSendMessage(window.hwnd, WM_NOTIFY, 0, reinterpret_cast<int64_t>(record));
  }
  // Builds the record a list view sends when an item changes. The sender's handle stays 0, so a
  // handler can recognise the list only by its id.
  LNotifyListView Change(int32_t id, uint32_t oldState, uint32_t newState, uint32_t changed = LVIF_STATE) {
    LNotifyListView nm;
    nm.header = {0, static_cast<uint64_t>(id), LVN_ITEMCHANGED};
    nm.oldState = oldState;
    nm.newState = newState;
    nm.changed = changed;
    return nm;
  }
  CommandLog window;
};

TEST_F(ReadyMadeHandlers, AComboSelectionSetsTheTextAndSendsTheCommand) {
  PlatformWindow combo = Child(kComboBoxClassName, 30, CBS_DROPDOWNLIST);
  for (const char16_t* text : {u"Low", u"Medium", u"High"})
    PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(text));
  ASSERT_TRUE(AddComboSelectCommand(&window, 30, 300));
  // Setting the selection from code does not notify the parent, so the next line sends the
  // notification a user's choice would cause.
  PlatformSendMessage(combo, CB_SETCURSEL, 2, 0);
  // The notification code sits in the high word and the control id in the low word, as a real
  // combo box sends them.
  PlatformSendMessage(window.hwnd, WM_COMMAND, (uint64_t{CBN_SELCHANGE} << 16) | 30, static_cast<int64_t>(combo));
  EXPECT_EQ(window.commands, (Commands{{300, 0}}));
  char16_t text[32] = {};
  PlatformGetWindowText(combo, text, 32);
  EXPECT_EQ(std::u16string(text), u"High");
  // A drop-down is not a selection change, so the handler lets it through and it becomes the
  // second entry in the log.
  PlatformSendMessage(window.hwnd, WM_COMMAND, (uint64_t{CBN_DROPDOWN} << 16) | 30, static_cast<int64_t>(combo));
  EXPECT_EQ(window.commands.size(), 2u) << "other notifications reach the window as they are";
}

TEST_F(ReadyMadeHandlers, ListChangesBecomeSelectionAndCheckCommands) {
  // Both handlers listen to list 40, so each record passes both and must trigger at most the one
  // it fits. The handle is 0 because these records name no sender.
  ASSERT_TRUE(AddListItemChangedHandler(&window, 0, 40, 400));
  ASSERT_TRUE(AddListCheckCommand(&window, 40, 401));
  // A selection moving from one row to another: the old row loses it, the
  // new one gains it (with the focus).
  LNotifyListView lost = Change(40, LVIS_SELECTED | LVIS_FOCUSED, 0);
  LNotifyListView gained = Change(40, 0, LVIS_SELECTED | LVIS_FOCUSED);
  Notify(&lost);
  Notify(&gained);
  EXPECT_EQ(window.commands, (Commands{{400, 0}, {400, 1}}));

  window.commands.clear();
  // Three records that must send nothing: the focus moves but the selected bit does not, the
  // change mask speaks of text and not of state, and the id belongs to another list.
  LNotifyListView focusOnly = Change(40, 0, LVIS_FOCUSED);
  LNotifyListView textOnly = Change(40, 0, LVIS_SELECTED, LVIF_TEXT);
  LNotifyListView otherList = Change(41, 0, LVIS_SELECTED);
  for (const LNotifyListView* nm : {&focusOnly, &textOnly, &otherList}) Notify(nm);
  EXPECT_TRUE(window.commands.empty());

  // The check box is kept as a state image number in bits 12 to 15: 0x1000 is image 1, unchecked,
  // and 0x2000 is image 2, checked. The selected bit is the same before and after, so command 400
  // stays silent.
  LNotifyListView checked = Change(40, 0x1000, 0x2000);
  Notify(&checked);
  EXPECT_EQ(window.commands, (Commands{{401, 0}})) << "a check box change";
}

TEST_F(ReadyMadeHandlers, MovingTheListsSelectionSendsTheLossAndTheGain) {
  PlatformWindow list = PlatformCreateWindow(0, kListViewClassName, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                                             200, 100, window.hwnd, 45, nullptr);
  ASSERT_NE(list, 0u);
  LListViewColumn column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.text = const_cast<char16_t*>(u"Name");
  column.width = 100;
  PlatformSendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<int64_t>(&column));
  for (int32_t i = 0; i < 3; ++i) {
    LListViewItem item;
    item.mask = LVIF_TEXT;
    item.item = i;
    item.text = const_cast<char16_t*>(u"row");
    PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  }
  LListViewItem select;
  // The mask names the bits to change and the state gives their new values. The row comes from the
  // message's first parameter, here row 0.
  select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  select.state = LVIS_SELECTED | LVIS_FOCUSED;
  PlatformSendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<int64_t>(&select));
  // The handler is added after row 0 has been selected, so that first selection is not in the log.
  ASSERT_TRUE(AddListItemChangedHandler(&window, list, 45, 450));
  // The key moves the selection from row 0 to row 1, and the list itself now produces the two
  // notifications that the previous test built by hand.
  PlatformSendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(window.commands, (Commands{{450, 0}, {450, 1}})) << "the old row's loss, then the new row's gain";
}

TEST_F(ReadyMadeHandlers, ARightClickOnTheHeaderSendsNothingOnTheBodyTheCommand) {
  LWindowClass header;
  header.name = kHeaderClassName;  // the real class once registered; else a stand-in of that name
  header.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(header);
  // A static control can play the list here, because the records below need no more than its
  // handle and id.
  PlatformWindow list = Child(u"Static", 50);
  PlatformWindow columns = PlatformCreateWindow(0, kHeaderClassName, u"", WS_CHILD, 0, 0, 200, 20, list, 0, nullptr);
  ASSERT_NE(columns, 0u);
  ASSERT_TRUE(AddRightClickHandler(&window, list, 50, 500));
  // A list view's header is its child, and this record carries the header's handle and id 0. The
  // handler is bound to the list with id 50, so it must not answer.
  LNotifyHeader onHeader{columns, 0, NM_RCLICK};
  Notify(&onHeader);
  EXPECT_TRUE(window.commands.empty());
  LNotifyHeader onBody{list, 50, NM_RCLICK};
  Notify(&onBody);
  EXPECT_EQ(window.commands, (Commands{{500, 0}}));
  // Same sender and id as the accepted record, so the code alone makes the difference.
  LNotifyHeader leftClick{list, 50, NM_CLICK};
  Notify(&leftClick);
  EXPECT_EQ(window.commands.size(), 1u);
}

TEST_F(ReadyMadeHandlers, ScrollBarCodesMoveThePositionAndSendTheCommand) {
  PlatformWindow bar = Child(kScrollBarClassName, 60, SBS_HORZ);
  ASSERT_TRUE(AddScrollBarCommand(&window, 60, 600));
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.min = 0;
  info.max = 200;
  info.page = 40;
  // Steps follow from the page of 40: a line is 40 / 4 = 10 and a page is 40, so 50 goes to 60 or
  // 90. From 20 a page up would reach -20 and is held at 0. The bottom is 200 - 40 + 1 = 161, the
  // last position at which a whole page still fits in the range 0 to 200.
  struct {
    uint16_t code;
    int32_t from;
    int32_t to;
  } cases[] = {
      {SB_LINEUP, 50, 40},   // a quarter page
      {SB_LINEDOWN, 50, 60},  //
      {SB_PAGEUP, 50, 10},   // a page
      {SB_PAGEDOWN, 50, 90},  //
      {SB_PAGEUP, 20, 0},    // held at the minimum
      {SB_TOP, 50, 0},        //
      {SB_BOTTOM, 50, 161},    // the bar keeps a whole page inside its range
  };
  for (const auto& c : cases) {
    // The position is set anew for each case, so no case depends on where the one before it ended.
    info.pos = c.from;
    PlatformSetScrollInfo(bar, SB_CTL, info, false);
    window.commands.clear();
    PlatformSendMessage(window.hwnd, WM_HSCROLL, c.code, static_cast<int64_t>(bar));
    EXPECT_EQ(PlatformSendMessage(bar, SBM_GETPOS, 0, 0), c.to) << "code " << c.code;
    EXPECT_EQ(window.commands, (Commands{{600, 0}})) << "code " << c.code;
  }
  // A quarter of a page of 4 is 1, so 50 moves to 51.
  info.page = 4;
  info.pos = 50;
  PlatformSetScrollInfo(bar, SB_CTL, info, false);
  PlatformSendMessage(window.hwnd, WM_HSCROLL, SB_LINEDOWN, static_cast<int64_t>(bar));
  EXPECT_EQ(PlatformSendMessage(bar, SBM_GETPOS, 0, 0), 51) << "small pages step by one";
  window.commands.clear();
  // The end-of-scroll code follows a scroll that has already been reported, so it must not add a
  // command.
  PlatformSendMessage(window.hwnd, WM_HSCROLL, SB_ENDSCROLL, static_cast<int64_t>(bar));
  EXPECT_TRUE(window.commands.empty());

  // A thumb drag: the command on each step and once more on release.
  info.pos = 0;
  PlatformSetScrollInfo(bar, SB_CTL, info, false);
  LScrollBarInfo geometry;
  ASSERT_TRUE(PlatformGetScrollBarInfo(bar, OBJID_CLIENT, &geometry));
  const int32_t y = 10;
  // For this horizontal bar the thumb's two edges are x coordinates. Pressing midway between them
  // grabs the thumb and not the track beside it.
  const int32_t x = (geometry.thumbTop + geometry.thumbBottom) / 2;
  window.commands.clear();
  // Mouse messages carry y in the high word and x in the low word. A y of 10 is the middle of the
  // bar's height of 20.
  PlatformSendMessage(bar, WM_LBUTTONDOWN, 1, (int64_t{y} << 16) | x);
  PlatformSendMessage(bar, WM_MOUSEMOVE, 1, (int64_t{y} << 16) | (x + 20));
  PlatformSendMessage(bar, WM_MOUSEMOVE, 1, (int64_t{y} << 16) | (x + 40));
  // Count and position are taken before the release, so that the release can be checked by itself:
  // one more command, 2 then 3, and no further movement.
  const size_t dragged = window.commands.size();
  const int64_t atRelease = PlatformSendMessage(bar, SBM_GETPOS, 0, 0);
  PlatformSendMessage(bar, WM_LBUTTONUP, 0, (int64_t{y} << 16) | (x + 40));
  EXPECT_EQ(dragged, 2u);
  EXPECT_GT(atRelease, 0);
  EXPECT_EQ(window.commands.size(), 3u);
  EXPECT_EQ(PlatformSendMessage(bar, SBM_GETPOS, 0, 0), atRelease);
}

TEST_F(ReadyMadeHandlers, ResumeAndVolumeBroadcastsBecomeCommands) {
  // The handler gets the address of this byte, so setting it to 1 later changes the answer without
  // adding the handler again.
  uint8_t refuse = 0;
  ASSERT_TRUE(AddResumeCommands(&window, &refuse));
  // The last argument says whether the volume must carry the media flag: arrivals are reported
  // without it, removals only with it.
  ASSERT_TRUE(AddVolumeArrivedCommand(&window, 700, false));
  ASSERT_TRUE(AddVolumeRemovedCommand(&window, 701, true));
  PlatformSendMessage(window.hwnd, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
  PlatformSendMessage(window.hwnd, WM_POWERBROADCAST, PBT_APMRESUMECRITICAL, 0);
  // A power event other than the two resume codes must leave the log as it is.
  PlatformSendMessage(window.hwnd, WM_POWERBROADCAST, 4, 0);
  EXPECT_EQ(window.commands, (Commands{{kResumeCommand, 0}, {kResumeCommand, 0}}));
  refuse = 1;
  // The hooks are called directly here because the test compares the value they return.
  LMessageArgs args{PBT_APMRESUMESUSPEND, 0};
  EXPECT_EQ(CallMessageHooks(window.Handlers(), &window, WM_POWERBROADCAST, &args), BROADCAST_QUERY_DENY);

  // Bit n of the unit mask stands for the letter 'A' + n, so 1 << 4 is E. With bits 3 and 7 both
  // set the lowest wins and gives D. Bit 26 lies past Z, so no command is sent. The letter travels
  // as the command's second value.
  struct {
    uint64_t event;
    uint32_t unitMask;
    uint16_t flags;
    Commands expected;
  } cases[] = {
      {DBT_DEVICEARRIVAL, 1u << 4, 0, {{700, u'E'}}},               // a USB stick as drive E
      {DBT_DEVICEARRIVAL, (1u << 3) | (1u << 7), 0, {{700, u'D'}}},  // the lowest drive
      {DBT_DEVICEARRIVAL, 1u << 4, DBTF_NET, {}},                   // a network volume
      {DBT_DEVICEREMOVECOMPLETE, 1u << 2, 0, {}},                   // media only: no media
      {DBT_DEVICEREMOVECOMPLETE, 1u << 2, DBTF_MEDIA, {{701, u'C'}}},
      {DBT_DEVICEARRIVAL, 1u << 26, 0, {}},  // no drive letter
  };
  for (const auto& c : cases) {
    window.commands.clear();
    LDeviceBroadcastVolume volume;
    volume.header = {sizeof(volume), DBT_DEVTYP_VOLUME, 0};
    volume.unitMask = c.unitMask;
    volume.flags = c.flags;
    PlatformSendMessage(window.hwnd, WM_DEVICECHANGE, c.event, reinterpret_cast<int64_t>(&volume));
    EXPECT_EQ(window.commands, c.expected) << c.unitMask << " " << c.flags;
  }
  window.commands.clear();
  // Just the common header is passed, with a type other than volume. The handler has to check the
  // type before it reads the unit mask, which lies beyond this record.
  LDeviceBroadcastHeader port{sizeof(LDeviceBroadcastHeader), 3, 0};
  PlatformSendMessage(window.hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<int64_t>(&port));
  EXPECT_TRUE(window.commands.empty()) << "not a volume";
}

TEST_F(ReadyMadeHandlers, MeasureAnswersTheHeightOrSixteenDialogUnits) {
  ASSERT_TRUE(AddItemHeightHandler(&window, 70, 22));
  ASSERT_TRUE(AddItemHeightHandler(&window, 71, -1));
  // Maps a height of 16 dialog units to pixels with the dialog's own font. This is the height
  // expected when the handler is given -1, as for id 71.
  LRect dlu{0, 0, 0, 16};
  PlatformMapDialogRect(window.hwnd, &dlu);
  // No controls 70 and 71 exist; the handlers answer by the id in the record alone.
  for (auto [id, height] : {std::pair<uint32_t, int32_t>{70, 22}, {71, dlu.bottom}}) {
    LMeasureItemStruct measure;
    measure.ctlType = ODT_COMBOBOX;
    measure.ctlId = id;
    PlatformSendMessage(window.hwnd, WM_MEASUREITEM, id, reinterpret_cast<int64_t>(&measure));
    EXPECT_EQ(measure.itemHeight, static_cast<uint32_t>(height)) << id;
  }
  EXPECT_GT(dlu.bottom, 16) << "dialog units are larger than pixels in the dialog font";
}

// Paints a red square at the origin of the context it is given and notes which control it was
// called for. It knows nothing of the item's place in the window, so a square that turns up at the
// item's corner shows that the handler moved it there.
class RedSquare : public LOffscreenItemPainter {
 public:
  void Draw(LDrawContext* context, int32_t controlId) override {
    drawnFor = controlId;
    // Colours here are 0x00BBGGRR, so 0x0000FF is full red.
    PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
    PlatformFillRect(context->hdc, {0, 0, 10, 10}, red);
    PlatformDeleteObject(red);
  }
  int32_t drawnFor = 0;
};

TEST_F(ReadyMadeHandlers, OwnerDrawnItemsArePaintedOffScreenAndCopied) {
  PlatformWindow button = Child(kButtonClassName, 80, BS_OWNERDRAW);
  RedSquare painter;
  ASSERT_TRUE(AddOwnerDrawItemHandler(&window, 80, &painter));
  // Once the painter is attached, the bit of value 2 must be set in the button's user data, so the
  // button has to exist before this point.
  EXPECT_EQ(PlatformGetWindowLong(button, GWLP_USERDATA) & 2, 2);
  ASSERT_TRUE(AddOwnerDrawHandler(&window, 81));

  // Every byte starts at 0xFF, so the surface is white and a pixel the painter does not reach
  // keeps 0xFF in all its channels.
  std::vector<uint8_t> pixels(40 * 20 * 4, 0xFF);
  PlatformDc dc = PlatformCreateDcOverPixels(pixels.data(), 40, 20, 40 * 4);
  LDrawItemStruct item;
  item.ctlType = ODT_BUTTON;
  item.ctlId = 80;
  item.dc = dc;
  // The item begins at (20, 5), so the 10 by 10 square covers x 20 to 29 and y 5 to 14. The point
  // (22, 7) is inside it, while (5, 5) is left of the item.
  item.rcItem = {20, 5, 40, 20};
  // In a button's record this field carries the control's window, not a menu.
  item.menu = button;
  PlatformSendMessage(window.hwnd, WM_DRAWITEM, 80, reinterpret_cast<int64_t>(&item));
  EXPECT_EQ(painter.drawnFor, 80);
  // A pixel is four bytes in the order blue, green, red, so blue is at offset 0 and red at offset
  // 2.
  auto blue = [&](int32_t x, int32_t y) { return pixels[(static_cast<size_t>(y) * 40 + x) * 4 + 0]; };
  auto red = [&](int32_t x, int32_t y) { return pixels[(static_cast<size_t>(y) * 40 + x) * 4 + 2]; };
  EXPECT_EQ(red(22, 7), 0xFF);
  EXPECT_EQ(blue(22, 7), 0x00) << "the painter's square at the item's corner";
  EXPECT_EQ(blue(5, 5), 0xFF) << "nothing outside the item";

  // The dark button painter fills the face flat.
  item.ctlId = 81;
  // The second item starts at the left edge and overlaps neither the red square nor its rectangle.
  item.rcItem = {0, 0, 20, 20};
  PlatformSendMessage(window.hwnd, WM_DRAWITEM, 81, reinterpret_cast<int64_t>(&item));
  EXPECT_EQ(blue(10, 2), 0x4B);
  PlatformDeleteDc(dc);
}

}  // namespace
