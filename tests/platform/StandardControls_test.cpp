/*
 * Drives the standard controls (edits, buttons, combo boxes, scroll bars and statics) through
 * keys, messages and painting. Most form tests build one dialog from kFormItems; Press queues key
 * input and Pump delivers it through the dialog's keyboard handling to FormProc, which records
 * commands and, on OK, the values in an LFormLog. Other tests send messages straight to a control
 * whose parent window logs what it is told. Those parents reach their logs through thread-local
 * variables, since a window procedure is a plain function. Windows listed in the fixture's made
 * are destroyed in TearDown; tests with their own window class destroy the window first and then
 * unregister the class.
 */
#include "platform/controls/StandardControls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPopup = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// A form with one control of each kind; the order is the tab order.
const LDialogTableItem kFormItems[] = {
    {kStaticClassName, 100, u"&Name:", kChild, 0, 7, 9, 30, 8},
    {kEditClassName, 101, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 40, 7, 110, 12},
    {kButtonClassName, 102, u"&Subtitles", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 24, 80, 10},
    {kButtonClassName, 103, u"Quality", kChild | BS_GROUPBOX, 0, 7, 37, 143, 44},
    {kButtonClassName, 104, u"&Low", kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 14, 48, 60, 10},
    {kButtonClassName, 105, u"&Medium", kChild | BS_AUTORADIOBUTTON, 0, 14, 58, 60, 10},
    {kButtonClassName, 106, u"&High", kChild | BS_AUTORADIOBUTTON, 0, 14, 68, 60, 10},
    {kComboBoxClassName, 107, u"", kChild | WS_GROUP | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 7, 86, 100, 80},
    {kEditClassName, 108, u"One\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSix",
     kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 0, 7, 104, 100, 30},
    {kScrollBarClassName, 109, u"", kChild | SBS_HORZ, 0, 112, 104, 60, 10},
    {kStaticClassName, 110, u"", kChild | SS_ETCHEDHORZ, 0, 7, 140, 165, 1},
    {kButtonClassName, IDOK, u"OK", kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 68, 146, 50, 14},
    {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 122, 146, 50, 14},
    {kScrollBarClassName, 111, u"", kChild | SBS_SIZEGRIP, 0, 172, 158, 7, 7},
};

// Sizes and positions are in dialog units. The items are referenced, not copied, which works
// because kFormItems is static.
LDialogTable FormTable() {
  LDialogTable t;
  t.style = kPopup;
  t.x = 10;
  t.y = 10;
  t.cx = 180;
  t.cy = 166;
  t.caption = u"Export";
  t.items = kFormItems;
  t.itemCount = static_cast<int32_t>(std::size(kFormItems));
  return t;
}

// What the form's procedure saw.
struct LFormLog {
  std::vector<uint32_t> commands;  // (code << 16) | id
  std::vector<std::string> ownerDraw;
  bool ended = false;
  std::u16string name;
  uint32_t subtitles = 0;
  // The id of the checked radio button, 104 to 106, or 0 if none was checked.
  int32_t quality = 0;
  // The combo's selected index, or -1 as long as OK has not been pressed.
  int64_t format = -1;
};
thread_local LFormLog* formLog = nullptr;

// The creation parameter is the test's log, stored at WM_INITDIALOG along with the form's starting
// values. Commands are recorded in order; IDOK also reads the controls into the log. The dialog is
// not closed by that, so a test can still query its controls afterwards.
int64_t FormProc(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      formLog = reinterpret_cast<LFormLog*>(lparam);
      for (const char16_t* f : {u"MP4", u"MKV", u"WebM", u"AVI"})
        PlatformSendDlgItemMessage(dialog, 107, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(f));
      // The combo starts on MP4, index 0, and the key tests count their steps from there.
      PlatformSendDlgItemMessage(dialog, 107, CB_SETCURSEL, 0, 0);
      LScrollInfo info;
      info.min = 0;
      info.max = 99;
      info.page = 10;
      info.pos = 30;
      PlatformSetScrollInfo(PlatformGetDlgItem(dialog, 109), SB_CTL, info, true);
      return 1;
    }
    case WM_COMMAND: {
      // A control may send a command before WM_INITDIALOG has stored a log.
      if (!formLog) return 0;
      // The low 32 bits hold the notification code above the control id, the form in which the
      // tests compare them.
      formLog->commands.push_back(static_cast<uint32_t>(wparam));
      if ((wparam & 0xFFFF) == IDOK) {
        char16_t text[64];
        int32_t n = PlatformGetDlgItemText(dialog, 101, text, 64);
        formLog->name.assign(text, static_cast<size_t>(n));
        formLog->subtitles = PlatformIsDlgButtonChecked(dialog, 102);
        for (int32_t id = 104; id <= 106; ++id) {
          if (PlatformIsDlgButtonChecked(dialog, id)) formLog->quality = id;
        }
        formLog->format = PlatformSendDlgItemMessage(dialog, 107, CB_GETCURSEL, 0, 0);
        formLog->ended = true;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// Handles what is queued and returns when nothing is left. The dialog is offered a message first,
// because Tab, Enter, Esc and the arrow keys mean moves and button presses there; what it does not
// take is translated and dispatched as usual.
void Pump(PlatformWindow dialog) {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    if (m.message == WM_QUIT) break;
    if (!PlatformIsDialogMessage(dialog, m)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
  }
}

// Queues a chord: the keys go down in the given order and up in reverse. {VK_SHIFT, 'A'} gives
// Shift down, A down, A up, Shift up, so Shift is held for the whole of the A. Nothing is handled
// until Pump runs.
void Press(std::vector<uint32_t> chord) {
  std::vector<LInput> inputs;
  for (uint32_t vk : chord) {
    LInput in;
    in.virtualKey = vk;
    inputs.push_back(in);
  }
  for (auto k = chord.rbegin(); k != chord.rend(); ++k) {
    LInput in;
    in.virtualKey = *k;
    in.flags = KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  PlatformSendInput(inputs.data(), static_cast<uint32_t>(inputs.size()));
}

class StandardControls : public ::testing::Test {
 protected:
  void SetUp() override { PlatformRegisterStandardControls(); }
  void TearDown() override {
    for (PlatformWindow w : made) PlatformDestroyWindow(w);
    LWindowMessage m;
    // Messages left in the queue would otherwise reach the next test on this thread.
    while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    }
    // The log was a local of the finished test body, so the pointer must not reach the next test.
    formLog = nullptr;
  }
  // Compiles the form's table and creates the dialog from the bytes. The log travels as the
  // creation parameter and has to live as long as the form receives commands.
  PlatformWindow MakeForm(LFormLog* log) {
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(FormTable());
    PlatformWindow d =
        PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &FormProc, reinterpret_cast<int64_t>(log));
    if (d) made.push_back(d);
    return d;
  }
  // Makes an edit as a popup of its own, without a parent to notify, 200 x 60 pixels in size.
  PlatformWindow MakeEdit(uint32_t style, const char16_t* text = u"") {
    PlatformWindow w = PlatformCreateWindow(0, kEditClassName, text, WS_POPUP | WS_VISIBLE | style, 0, 0, 200, 60, 0,
                                            0, nullptr);
    if (w) made.push_back(w);
    return w;
  }
  // TearDown destroys these. A test that destroys one itself has to take it off the list.
  std::vector<PlatformWindow> made;
};

TEST_F(StandardControls, AKeyboardOnlyScriptFillsTheForm) {
  LFormLog log;
  PlatformWindow d = MakeForm(&log);
  ASSERT_NE(d, 0u);
  Pump(d);
  ASSERT_EQ(PlatformGetFocus(), PlatformGetDlgItem(d, 101)) << "the first tab stop has the focus";
  // Each key is handled before the next is sent, as a person types.
  auto key = [&](std::vector<uint32_t> chord) {
    Press(std::move(chord));
    Pump(d);
  };
  for (char c : std::string("Ada")) {
    // Virtual keys for letters are the capital codes: 'd' is 100, and 100 - 32 = 68 is the D key.
    // Only the capital needs Shift.
    if (c >= 'A' && c <= 'Z') key({VK_SHIFT, static_cast<uint32_t>(c)});
    else key({static_cast<uint32_t>(c - 32)});
  }
  key({VK_TAB});
  key({VK_SPACE});  // the check box
  key({VK_TAB});    // into the radio group
  key({VK_SPACE});  // Low
  key({VK_DOWN});   // Medium, checked by the arrow
  key({VK_TAB});    // the combo
  key({VK_DOWN});
  key({VK_DOWN});   // WebM
  key({'M'});       // the next item starting with M: MP4
  key({VK_DOWN});   // MKV
  // The focus is still on the combo with its list closed, so Enter goes to the default button, OK.
  key({VK_RETURN});
  ASSERT_TRUE(log.ended) << "Enter pressed OK";
  EXPECT_EQ(log.name, u"Ada");
  EXPECT_EQ(log.subtitles, BST_CHECKED);
  EXPECT_EQ(log.quality, 105);
  // The selection went 0, 1 (MKV), 2 (WebM), then from WebM past AVI round to 0 (MP4), and at last
  // 1.
  EXPECT_EQ(log.format, 1);
  size_t changes = 0;
  // Adds one for a command that is exactly the combo's selection change; other controls' commands
  // do not count.
  for (uint32_t c : log.commands) changes += c == ((uint32_t{CBN_SELCHANGE} << 16) | 107);
  EXPECT_EQ(changes, 4u) << "each key that moved the combo's selection told the dialog";
  EXPECT_EQ(PlatformIsDlgButtonChecked(d, 104), BST_UNCHECKED) << "the radio group keeps one checked";
}

TEST_F(StandardControls, TheComboListDropsPicksAndClosesByKeys) {
  LFormLog log;
  PlatformWindow d = MakeForm(&log);
  ASSERT_NE(d, 0u);
  PlatformWindow combo = PlatformGetDlgItem(d, 107);
  PlatformSetFocus(combo);
  Press({VK_F4});
  Pump(d);
  // The drop-down list is a window of its own, and its handle comes from the combo's information.
  LComboBoxInfo info;
  ASSERT_TRUE(PlatformGetComboBoxInfo(combo, &info));
  EXPECT_TRUE(PlatformIsWindowVisible(info.list));
  EXPECT_EQ(PlatformSendMessage(info.list, LB_GETCOUNT, 0, 0), 4);
  EXPECT_GT(PlatformSendMessage(info.list, LB_GETITEMHEIGHT, 0, 0), 0);
  // Two steps from index 0 reach index 2, WebM. The three presses are queued together and handled
  // by one Pump.
  Press({VK_DOWN});
  Press({VK_DOWN});
  Press({VK_RETURN});  // chooses; the dialog's OK is not pressed
  Pump(d);
  EXPECT_FALSE(PlatformIsWindowVisible(info.list));
  EXPECT_EQ(PlatformSendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(log.ended);
  // Alt+Down is the other way to open the list; closing it with Esc must leave the choice at WebM.
  Press({VK_MENU, VK_DOWN});
  Press({VK_ESCAPE});
  Pump(d);
  EXPECT_FALSE(PlatformIsWindowVisible(info.list));
  EXPECT_FALSE(log.ended) << "Esc closed the list, not the dialog";
  char16_t text[16];
  EXPECT_EQ(PlatformGetWindowText(combo, text, 16), 4);
  EXPECT_EQ(std::u16string(text), u"WebM");
}

// Edit operations of the undo table.
enum class LOp { kType, kPaste, kCut, kUndo, kEmptyUndo, kSelectAll, kSelect2To4 };

// One row of the table: the operations done on a new edit, then the text and the undo state they
// must leave. The string beside an operation is used by kType and kPaste alone.
struct LUndoCase {
  const char* name;
  std::vector<std::pair<LOp, std::u16string>> ops;
  std::u16string text;
  bool canUndo;
};

// An undo is itself undoable, so a second one brings the text back and EM_CANUNDO stays true after
// either. Typed characters in a row form one step, while a paste or a cut is a step of its own.
// Selecting 2 to 4 of "abcdef" marks "cd", so the cut leaves "abef".
TEST_F(StandardControls, EditUndoTable) {
  const LUndoCase cases[] = {
      {"typing is one step", {{LOp::kType, u"abc"}, {LOp::kUndo, u""}}, u"", true},
      {"undo twice gives the typing back", {{LOp::kType, u"abc"}, {LOp::kUndo, u""}, {LOp::kUndo, u""}}, u"abc", true},
      {"paste is its own step", {{LOp::kType, u"ab"}, {LOp::kPaste, u"XY"}, {LOp::kUndo, u""}}, u"ab", true},
      {"cut then undo", {{LOp::kType, u"abcdef"}, {LOp::kSelect2To4, u""}, {LOp::kCut, u""}}, u"abef", true},
      {"cut undone", {{LOp::kType, u"abcdef"}, {LOp::kSelect2To4, u""}, {LOp::kCut, u""}, {LOp::kUndo, u""}},
       u"abcdef", true},
      {"typing over a selection",
       {{LOp::kType, u"hello"}, {LOp::kSelectAll, u""}, {LOp::kType, u"x"}, {LOp::kUndo, u""}}, u"hello", true},
      {"nothing to undo after emptying", {{LOp::kType, u"abc"}, {LOp::kEmptyUndo, u""}}, u"abc", false},
      {"an emptied buffer undoes nothing",
       {{LOp::kType, u"abc"}, {LOp::kEmptyUndo, u""}, {LOp::kUndo, u""}}, u"abc", false},
      {"a new edit", {}, u"", false},
  };
  for (const LUndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new edit for each row, so no undo state carries over from the row before.
    PlatformWindow e = MakeEdit(WS_BORDER | ES_AUTOHSCROLL);
    ASSERT_NE(e, 0u);
    PlatformSetFocus(e);
    for (const auto& [op, arg] : c.ops) {
      switch (op) {
        case LOp::kType:
          // Characters are sent straight to the edit, past the keyboard queue, so no pumping is
          // needed between them.
          for (char16_t ch : arg) PlatformSendMessage(e, WM_CHAR, ch, 1);
          break;
        case LOp::kPaste: {
          // Through the clipboard: copy from another edit first.
          PlatformWindow source = MakeEdit(0, arg.c_str());
          // 0 to -1 selects the whole text, and WM_COPY copies only what is selected.
          PlatformSendMessage(source, EM_SETSEL, 0, -1);
          PlatformSendMessage(source, WM_COPY, 0, 0);
          PlatformSendMessage(e, WM_PASTE, 0, 0);
          break;
        }
        case LOp::kCut: PlatformSendMessage(e, WM_CUT, 0, 0); break;
        case LOp::kUndo: PlatformSendMessage(e, EM_UNDO, 0, 0); break;
        case LOp::kEmptyUndo: PlatformSendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0); break;
        case LOp::kSelectAll: PlatformSendMessage(e, EM_SETSEL, 0, -1); break;
        // The end is exclusive: characters 2 and 3 are selected.
        case LOp::kSelect2To4: PlatformSendMessage(e, EM_SETSEL, 2, 4); break;
      }
    }
    char16_t text[64];
    int32_t n = PlatformGetWindowText(e, text, 64);
    EXPECT_EQ(std::u16string(text, static_cast<size_t>(n)), c.text);
    EXPECT_EQ(PlatformSendMessage(e, EM_CANUNDO, 0, 0) != 0, c.canUndo);
  }
}

TEST_F(StandardControls, CutTextReachesTheClipboardAndPastesBack) {
  PlatformWindow e = MakeEdit(WS_BORDER, u"one two");
  // Selects "two"; the cut leaves "one " with its trailing space. With the caret moved to the
  // start, the paste gives "twoone ".
  PlatformSendMessage(e, EM_SETSEL, 4, 7);
  PlatformSendMessage(e, WM_CUT, 0, 0);
  PlatformSendMessage(e, EM_SETSEL, 0, 0);
  PlatformSendMessage(e, WM_PASTE, 0, 0);
  char16_t text[32];
  PlatformGetWindowText(e, text, 32);
  EXPECT_EQ(std::u16string(text), u"twoone ");
  // A single-line edit takes the first line of pasted text; ES_NUMBER only digits.
  PlatformWindow many = MakeEdit(0, u"a\r\nb");
  PlatformSendMessage(many, EM_SETSEL, 0, -1);
  PlatformSendMessage(many, WM_COPY, 0, 0);
  PlatformWindow number = MakeEdit(ES_NUMBER, u"");
  // The clipboard's first line is "a", which has no digit, so the edit stays empty. Of the two
  // characters sent next, only the 7 is taken.
  PlatformSendMessage(number, WM_PASTE, 0, 0);
  PlatformSendMessage(number, WM_CHAR, u'7', 1);
  PlatformSendMessage(number, WM_CHAR, u'x', 1);
  PlatformGetWindowText(number, text, 32);
  EXPECT_EQ(std::u16string(text), u"7");
}

TEST_F(StandardControls, EditLimitsLinesAndNotifications) {
  struct LNotes {
    std::vector<uint16_t> codes;
  };
  // The window procedure below is a lambda turned into a function pointer and so can capture
  // nothing; a static variable is reachable from it all the same.
  static thread_local LNotes notes;
  notes.codes.clear();
  LWindowClass parentClass;
  parentClass.name = u"EditNotesParent";
  parentClass.proc = [](PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) -> int64_t {
    // The high word of a WM_COMMAND from a control is its notification code.
    if (m == WM_COMMAND) notes.codes.push_back(static_cast<uint16_t>(wp >> 16));
    return PlatformDefWindowProc(w, m, wp, lp);
  };
  PlatformRegisterClass(parentClass);
  PlatformWindow parent =
      PlatformCreateWindow(0, u"EditNotesParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, nullptr);
  made.push_back(parent);
  PlatformWindow e = PlatformCreateWindow(0, kEditClassName, u"", kChild | ES_MULTILINE | WS_VSCROLL | WS_BORDER, 0, 0,
                                          150, 60, parent, 7, nullptr);
  // With room for five characters, the replacement keeps "abcde" and drops the rest. The edit
  // reports the change first (EN_UPDATE, then EN_CHANGE) and the cut-off text last (EN_MAXTEXT).
  PlatformSendMessage(e, EM_LIMITTEXT, 5, 0);
  PlatformSendMessage(e, EM_REPLACESEL, 1, reinterpret_cast<int64_t>(u"abcdefgh"));
  EXPECT_EQ(PlatformSendMessage(e, WM_GETTEXTLENGTH, 0, 0), 5);
  ASSERT_GE(notes.codes.size(), 3u);
  EXPECT_EQ(notes.codes[0], EN_UPDATE);
  EXPECT_EQ(notes.codes[1], EN_CHANGE);
  EXPECT_EQ(notes.codes[2], EN_MAXTEXT);
  // 0 takes the limit of five away before the long text is set.
  PlatformSendMessage(e, EM_LIMITTEXT, 0, 0);
  std::u16string lines;
  for (int i = 0; i < 20; ++i) lines += u"line\r\n";
  PlatformSetWindowText(e, lines.c_str());
  // Twenty line breaks make 21 lines, the last one empty.
  EXPECT_EQ(PlatformSendMessage(e, EM_GETLINECOUNT, 0, 0), 21);
  EXPECT_EQ(PlatformSendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  notes.codes.clear();
  PlatformSendMessage(e, EM_SETSEL, 100, 100);
  PlatformSendMessage(e, EM_SCROLLCARET, 0, 0);
  EXPECT_GT(PlatformSendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_NE(std::find(notes.codes.begin(), notes.codes.end(), EN_VSCROLL), notes.codes.end());
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(e, SB_VERT, &info));
  // The bar counts lines from 0, so 21 lines give a maximum of 20, and its position is the first
  // visible line.
  EXPECT_EQ(info.max, 20);
  EXPECT_EQ(info.pos, PlatformSendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  notes.codes.clear();
  // The edit must first have the focus in order to lose it to the parent and report EN_KILLFOCUS.
  PlatformSetFocus(e);
  PlatformSetFocus(parent);
  EXPECT_NE(std::find(notes.codes.begin(), notes.codes.end(), EN_KILLFOCUS), notes.codes.end());
  PlatformDestroyWindow(parent);
  // The parent is already gone, so TearDown must not destroy it again. It went first because its
  // class cannot be unregistered while a window of that class exists.
  made.clear();
  PlatformUnregisterClass(u"EditNotesParent");
}

// The owner-drawn combo's parent: what it was asked, in order.
thread_local std::vector<std::string>* ownerLog = nullptr;

// Answers the two owner-draw questions and logs them. The height is returned through the
// structure, not the return value, which only says that the message was handled. The item id is
// logged as signed because -1 stands for the combo's field instead of a list item.
int64_t OwnerDrawParent(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  if (m == WM_MEASUREITEM && ownerLog) {
    auto* mi = reinterpret_cast<LMeasureItemStruct*>(lp);
    ownerLog->push_back("measure " + std::to_string(static_cast<int32_t>(mi->itemId)));
    mi->itemHeight = 20;
    return 1;
  }
  if (m == WM_DRAWITEM && ownerLog) {
    auto* di = reinterpret_cast<LDrawItemStruct*>(lp);
    if (di->ctlType == ODT_COMBOBOX)
      ownerLog->push_back("draw " + std::to_string(static_cast<int32_t>(di->itemId)) +
                          ((di->itemState & ODS_COMBOBOXEDIT) ? " field" : " list") + " data " +
                          std::to_string(di->itemData));
    return 1;
  }
  return PlatformDefWindowProc(w, m, wp, lp);
}

TEST_F(StandardControls, AnOwnerDrawnComboIsMeasuredThenDrawsItsField) {
  std::vector<std::string> log;
  ownerLog = &log;
  LWindowClass c;
  c.name = u"OwnerDrawParent";
  c.proc = &OwnerDrawParent;
  PlatformRegisterClass(c);
  PlatformWindow parent =
      PlatformCreateWindow(0, u"OwnerDrawParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, nullptr);
  PlatformWindow combo = PlatformCreateWindow(0, kComboBoxClassName, u"", kChild | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                              10, 10, 150, 120, parent, 5, nullptr);
  ASSERT_NE(combo, 0u);
  // Without CBS_HASSTRINGS an item is its data.
  PlatformSendMessage(combo, CB_ADDSTRING, 0, 0x1234);
  PlatformSendMessage(combo, CB_ADDSTRING, 0, 0x99);
  // Selecting index 1 decides which item the field draws: the one whose data is 0x99, logged as
  // 153.
  PlatformSendMessage(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(PlatformSendMessage(combo, CB_GETITEMDATA, 0, 0), 0x1234);
  EXPECT_EQ(PlatformSendMessage(combo, CB_GETITEMHEIGHT, 0, 0), 20);
  // Forces the painting now; otherwise no draw request would be in the log yet.
  PlatformUpdateWindow(parent);
  PlatformUpdateWindow(combo);
  ASSERT_GE(log.size(), 3u);
  // The measuring comes before the drawing: the field as -1, then the one height shared by the
  // list's items.
  EXPECT_EQ(log[0], "measure -1");
  EXPECT_EQ(log[1], "measure 0");
  EXPECT_EQ(log[2], "draw 1 field data 153");
  LRect r;
  PlatformGetWindowRect(combo, &r);
  // The measured 20 plus 6 pixels around it. The 120 given at creation does not make the closed
  // combo taller.
  EXPECT_EQ(r.Height(), 26) << "the window is as tall as its field";
  // The window goes while the log and its pointer are still valid, since destroying it can send
  // the parent more messages.
  PlatformDestroyWindow(parent);
  PlatformUnregisterClass(u"OwnerDrawParent");
  ownerLog = nullptr;
}

// Records the bar notifications a parent gets.
thread_local std::vector<uint32_t>* barLog = nullptr;

// Logs the raw parameter: the scroll code in the low word and, for a thumb message, the position
// in the high word. It never moves the bar, so the bar's position stays where the test put it.
int64_t BarParent(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  if ((m == WM_VSCROLL || m == WM_HSCROLL) && barLog) barLog->push_back(static_cast<uint32_t>(wp));
  return PlatformDefWindowProc(w, m, wp, lp);
}

TEST_F(StandardControls, ScrollBarsClampTrackAndRepeat) {
  std::vector<uint32_t> log;
  barLog = &log;
  LWindowClass c;
  c.name = u"BarParent";
  c.proc = &BarParent;
  PlatformRegisterClass(c);
  PlatformWindow parent = PlatformCreateWindow(0, u"BarParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, 0, 0, nullptr);
  PlatformWindow bar =
      PlatformCreateWindow(0, kScrollBarClassName, u"", kChild | SBS_VERT, 0, 0, 17, 200, parent, 3, nullptr);
  LScrollInfo info;
  info.min = 0;
  info.max = 99;
  info.page = 10;
  info.pos = 500;
  // With a maximum of 99 and a page of 10 the last position is 99 - 10 + 1 = 90, so 500 is cut to
  // 90.
  EXPECT_EQ(PlatformSetScrollInfo(bar, SB_CTL, info, true), 90) << "the position stops a page from the end";
  info.pos = 0;
  PlatformSetScrollInfo(bar, SB_CTL, info, true);
  LScrollBarInfo geometry;
  ASSERT_TRUE(PlatformGetScrollBarInfo(bar, OBJID_CLIENT, &geometry));
  // The bar is 17 pixels wide and its arrows are square. Between them 200 - 34 = 166 pixels
  // remain, and a page of 10 out of 100 makes the thumb 16 pixels long.
  EXPECT_EQ(geometry.arrowSize, 17);
  EXPECT_EQ(geometry.thumbTop, 17);
  EXPECT_EQ(geometry.thumbBottom - geometry.thumbTop, (200 - 34) * 10 / 100);
  // The down arrow held: one step now and more as the repeat timer fires.
  PlatformStartVirtualTime();
  // The mouse position is packed with y in the high word: y = 195 lies in the lower arrow, which
  // covers the last 17 of 200 pixels.
  PlatformSendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, (195 << 16) | 5);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], SB_LINEDOWN);
  // Half a second of virtual time is enough for the repeat timer to fire; its messages still have
  // to be dispatched to reach the log.
  PlatformAdvanceVirtualTime(500);
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
  EXPECT_GE(log.size(), 2u);
  PlatformSendMessage(bar, WM_LBUTTONUP, 0, (195 << 16) | 5);
  EXPECT_EQ(log.back(), SB_ENDSCROLL);
  PlatformStopVirtualTime();
  // The thumb dragged to the middle tracks, then lands.
  log.clear();
  // The position is still 0, so the thumb covers 17 to 33 and y = 20 grabs it.
  PlatformSendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, (20 << 16) | 5);
  PlatformSendMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, ((20 + 75) << 16) | 5);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0] & 0xFFFF, SB_THUMBTRACK);
  int32_t tracked = static_cast<int32_t>(log[0] >> 16);
  // The thumb can travel 166 - 16 = 150 pixels over 90 positions, so 75 pixels are half the way:
  // 45. One position either side is allowed for rounding.
  EXPECT_NEAR(tracked, 45, 1);
  LScrollInfo track;
  // Asks for the drag position alone, which is apart from the bar's set position while the thumb
  // is held.
  track.mask = SIF_TRACKPOS;
  ASSERT_TRUE(PlatformGetScrollInfo(bar, SB_CTL, &track));
  EXPECT_EQ(track.trackPos, tracked);
  PlatformSendMessage(bar, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(log.back(), SB_ENDSCROLL) << "cancelling ends the drag";
  // A drag captures the mouse, and cancelling it must release the capture too.
  EXPECT_EQ(PlatformGetCapture(), 0u);
  // A window's own bar keeps its information while hidden.
  LScrollInfo own;
  own.min = 0;
  own.max = 9;
  own.page = 5;
  own.pos = 3;
  PlatformSetScrollInfo(parent, SB_VERT, own, false);
  PlatformShowScrollBar(parent, SB_VERT, false);
  LScrollInfo back;
  ASSERT_TRUE(PlatformGetScrollInfo(parent, SB_VERT, &back));
  EXPECT_EQ(back.pos, 3);
  ASSERT_TRUE(PlatformGetScrollBarInfo(parent, OBJID_VSCROLL, &geometry));
  // Hiding the bar shows in its state, while the position of 3 set before is still there.
  EXPECT_TRUE(geometry.state & STATE_SYSTEM_INVISIBLE);
  PlatformDestroyWindow(parent);
  PlatformUnregisterClass(u"BarParent");
  barLog = nullptr;
}

// Changes a control's style bits after creation and expects the next painting or hit test to
// follow them, so a control must not keep a copy of the style from when it was made.
TEST_F(StandardControls, TheStyleIsReadWhenPainting) {
  thread_local int drawn = 0;
  // The variable outlives the test body, so a repeated run on the same thread would start from the
  // old count.
  drawn = 0;
  LWindowClass c;
  c.name = u"OwnerButtonParent";
  c.proc = [](PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) -> int64_t {
    if (m == WM_DRAWITEM && reinterpret_cast<LDrawItemStruct*>(lp)->ctlType == ODT_BUTTON) ++drawn;
    return PlatformDefWindowProc(w, m, wp, lp);
  };
  PlatformRegisterClass(c);
  PlatformWindow parent =
      PlatformCreateWindow(0, u"OwnerButtonParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, nullptr);
  PlatformWindow button =
      PlatformCreateWindow(0, kButtonClassName, u"Go", kChild | BS_PUSHBUTTON, 5, 5, 60, 24, parent, 9, nullptr);
  PlatformUpdateWindow(button);
  EXPECT_EQ(drawn, 0);
  // BS_PUSHBUTTON is 0, so adding the BS_OWNERDRAW bits gives exactly the owner-drawn type.
  PlatformSetWindowLong(button, GWL_STYLE, PlatformGetWindowLong(button, GWL_STYLE) | BS_OWNERDRAW);
  // Changing the style alone does not mark the button for painting, and without this the update
  // below would have nothing to do.
  PlatformInvalidateRect(button, nullptr, true);
  PlatformUpdateWindow(button);
  EXPECT_EQ(drawn, 1);
  // A static without SS_NOTIFY lets the mouse through; with it, it is hit.
  PlatformWindow label = PlatformCreateWindow(0, kStaticClassName, u"x", kChild, 5, 40, 50, 14, parent, 10, nullptr);
  EXPECT_EQ(PlatformSendMessage(label, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  PlatformSetWindowLong(label, GWL_STYLE, PlatformGetWindowLong(label, GWL_STYLE) | SS_NOTIFY);
  EXPECT_EQ(PlatformSendMessage(label, WM_NCHITTEST, 0, 0), HTCLIENT);
  PlatformDestroyWindow(parent);
  PlatformUnregisterClass(u"OwnerButtonParent");
}

// Paints the form; RODUVIDO_CONTROLS_SHOT names a PNG to look at.
TEST_F(StandardControls, TheFormPaintsEveryKind) {
  // Fills in the form, paints it and captures the whole window, then looks for the tick by
  // counting dark pixels, which does not depend on its exact shape.
  LFormLog log;
  PlatformWindow d = MakeForm(&log);
  ASSERT_NE(d, 0u);
  PlatformCheckDlgButton(d, 102, BST_CHECKED);
  PlatformCheckRadioButton(d, 104, 106, 105);
  PlatformSetDlgItemText(d, 101, u"Holiday film");
  // Selects "Holiday", so the picture shows selected and plain text side by side.
  PlatformSendDlgItemMessage(d, 101, EM_SETSEL, 0, 7);
  Pump(d);
  if (const char* shot = std::getenv("RODUVIDO_CONTROLS_SHOT")) PlatformSaveWindowScreenshot(d, shot);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(d, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  ASSERT_TRUE(PlatformCaptureWindow(d, pixels.data(), width, height));
  // The checked box has a dark tick inside its frame.
  PlatformWindow check = PlatformGetDlgItem(d, 102);
  LRect r;
  PlatformGetWindowRect(check, &r);
  LRect frame;
  PlatformGetWindowRect(d, &frame);
  // Screen positions become positions in the captured picture by taking off the dialog's own
  // corner. The box is 13 pixels high and centred in the control: in one 19 pixels high it would
  // start 3 pixels down.
  int32_t left = r.left - frame.left, top = r.top - frame.top + (r.Height() - 13) / 2;
  int dark = 0;
  // Starting 2 pixels in and ending 2 before the far edge leaves 9 x 9 pixels, so the dark frame
  // of the box is not counted as part of the tick.
  for (int32_t y = top + 2; y < top + 11; ++y) {
    for (int32_t x = left + 2; x < left + 11; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      // Dark means that blue, green and red are all under half, so a strongly coloured pixel does
      // not count.
      dark += p[0] < 0x80 && p[1] < 0x80 && p[2] < 0x80;
    }
  }
  EXPECT_GT(dark, 8);
}

}  // namespace
