/*
 * Runs property sheets and wizards to their end and compares the notifications their pages
 * received with an expected list. PlatformPropertySheet returns when the sheet has ended, so a
 * test queues its actions with PlatformScriptInput before it calls Run, and they act while the
 * sheet is up. The pages share PageProc, which writes to the log behind g_log, answers as the
 * log's fields tell it, and takes the sheet's window from the notification into g_sheet. Sheet and
 * Shot use that window, so they need a page to have been notified first.
 */
#include "platform/controls/PropertySheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/TabControl.h"

namespace {

// What pages heard, as "page:code", and how they answer.
struct LPageLog {
  std::vector<std::string> heard;
  int32_t refuseLeaving = -1;  // the page that refuses PSN_KILLACTIVE
  int32_t invalidApply = -1;   // the page that answers PSNRET_INVALID
  int32_t declineShowing = -1; // the page that answers -1 to PSN_SETACTIVE
};
// Points to the running fixture's log and is null between tests; PageProc leaves notifications
// unhandled while it is null.
LPageLog* g_log = nullptr;
PlatformWindow g_sheet = 0;

// An unlisted code becomes its number, so an unexpected notification still shows up readably in a
// failed comparison.
std::string CodeName(int32_t code) {
  switch (code) {
    case PSN_SETACTIVE: return "set";
    case PSN_KILLACTIVE: return "kill";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "query";
    case PSN_WIZNEXT: return "next";
    case PSN_WIZBACK: return "back";
    case PSN_WIZFINISH: return "finish";
    default: return std::to_string(code);
  }
}

// WM_INITDIALOG brings the page's description, whose param is the page index; it is kept in
// DWLP_USER because later notifications do not carry it. A dialog procedure's return value says
// just that the message was handled, so the real answer goes into DWLP_MSGRESULT.
int64_t PageProc(PlatformWindow page, uint32_t message, uint64_t, int64_t lparam) {
  if (message == WM_INITDIALOG) {
    PlatformSetWindowLong(page, DWLP_USER, reinterpret_cast<const LPropSheetPage*>(lparam)->param);
    return 1;
  }
  if (message == WM_NOTIFY && g_log) {
    const auto* n = reinterpret_cast<const LPsNotify*>(lparam);
    g_sheet = n->header.from;
    const int32_t index = static_cast<int32_t>(PlatformGetWindowLong(page, DWLP_USER));
    g_log->heard.push_back(std::to_string(index) + ":" + CodeName(n->header.code));
    int64_t answer = 0;
    if (n->header.code == PSN_KILLACTIVE && index == g_log->refuseLeaving) answer = 1;
    if (n->header.code == PSN_APPLY && index == g_log->invalidApply) answer = PSNRET_INVALID;
    if (n->header.code == PSN_SETACTIVE && index == g_log->declineShowing) answer = -1;
    PlatformSetWindowLong(page, DWLP_MSGRESULT, answer);
    return 1;
  }
  return 0;
}

// Builds the bytes of a small dialog with a label and an edit box. The caption and the width are
// parameters so that the three pages differ.
std::vector<uint8_t> PageTemplate(const char16_t* caption, int16_t cx) {
  static const LDialogTableItem items[] = {
      {u"Static", -1, u"Frames per second:", WS_CHILD | WS_VISIBLE, 0, 7, 7, 80, 10},
      {u"Edit", 100, u"25", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 90, 5, 40, 14},
  };
  LDialogTable t;
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = cx;
  t.cy = 80;
  t.caption = caption;
  t.items = items;
  t.itemCount = 2;
  return PlatformCompileDialogTable(t);
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    g_log = &log;
    g_sheet = 0;
    const char16_t* names[] = {u"Display", u"Audio", u"Disk"};
    // The pages are 160, 180 and 200 units wide, so the sheet has to cope with pages of unequal
    // size.
    for (int32_t i = 0; i < 3; ++i) templates.push_back(PageTemplate(names[i], static_cast<int16_t>(160 + 20 * i)));
  }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
    g_log = nullptr;
  }
  // Creates the three pages from the fixture's templates. The descriptions point into those byte
  // vectors, which therefore stay unchanged while a sheet runs.
  std::vector<PlatformPropSheetPage> Pages(uint32_t flags = 0) {
    std::vector<PlatformPropSheetPage> pages;
    for (int32_t i = 0; i < 3; ++i) {
      LPropSheetPage p;
      p.flags = PSP_DLGINDIRECT | flags;
      p.templateId = 200 + i;
      p.templateData = templates[static_cast<size_t>(i)].data();
      p.templateSize = templates[static_cast<size_t>(i)].size();
      p.proc = &PageProc;
      p.param = i;
      p.headerTitle = u"Choose the output";
      p.headerSubTitle = u"The export writes one file per sequence.";
      pages.push_back(PlatformCreatePropertySheetPage(p));
    }
    return pages;
  }
  // Shows a sheet of three new pages and returns its result: in these tests 1 after OK or Finish
  // and 0 after Esc.
  int64_t Run(uint32_t flags, int32_t start = 0, uint32_t pageFlags = 0) {
    std::vector<PlatformPropSheetPage> pages = Pages(pageFlags);
    LPropSheetHeader h;
    h.flags = flags;
    h.caption = u"Roduvido Options";
    h.pageCount = 3;
    h.startPage = start;
    h.pages = pages.data();
    return PlatformPropertySheet(h);
  }
  int64_t Sheet(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(g_sheet, m, w, l); }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
      PlatformSaveWindowScreenshot(g_sheet, (std::string(dir) + "/" + name + ".png").c_str());
  }
  std::vector<std::vector<uint8_t>> templates;
  LPageLog log;
};

TEST_F(PropertySheetTest, PageChangesAskTheOldPageFirstAndARefusalKeepsIt) {
  PlatformScriptInput([this] {
    // The sheet was started on page 1, and its tab control must agree.
    EXPECT_EQ(PlatformSendMessage(static_cast<PlatformWindow>(Sheet(PSM_GETTABCONTROL, 0, 0)), TCM_GETCURSEL, 0, 0), 1);
    Shot("sheet");
    EXPECT_TRUE(Sheet(PSM_SETCURSEL, 2, 0));
    // From here page 2 answers 1 to PSN_KILLACTIVE, so the change to page 0 fails and page 2 stays
    // current.
    log.refuseLeaving = 2;
    EXPECT_FALSE(Sheet(PSM_SETCURSEL, 0, 0));
    EXPECT_EQ(Sheet(PSM_GETCURRENTPAGEHWND, 0, 0), Sheet(PSM_INDEXTOHWND, 2, 0));
    // Page 2 may be left again, but page 1 now rejects the apply, so this click on OK must not end
    // the sheet.
    log.refuseLeaving = -1;
    log.invalidApply = 1;
    PlatformSendMessage(PlatformGetDlgItem(g_sheet, IDOK), BM_CLICK, 0, 0);
  });
  PlatformScriptInput([this] {
    EXPECT_EQ(Sheet(PSM_GETCURRENTPAGEHWND, 0, 0), Sheet(PSM_INDEXTOHWND, 1, 0)) << "the page that refused is shown";
    // Commands 1 and 2 that reach the sheet from a page end it as OK and Cancel do.
    log.invalidApply = -1;
    PlatformSendMessage(g_sheet, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Run(PSH_NOAPPLYNOW, 1), 1);
  // Page 0 was never shown and so hears nothing, not even the apply. The first "2:kill" is the
  // refused change, the second comes from OK. Page 1 then rejects its apply and is shown again
  // before page 2 is asked. The second attempt starts with "1:kill" and applies to both visited
  // pages.
  EXPECT_EQ(log.heard, (std::vector<std::string>{"1:set", "1:kill", "2:set", "2:kill", "2:kill", "1:apply",
                                                 "1:set", "1:kill", "1:apply", "2:apply"}));
}

TEST_F(PropertySheetTest, EscCancelsUnlessThePageRefuses) {
  PlatformScriptInput([] {
    // Esc goes down and up as real key input, so it takes the sheet's own keyboard path.
    LInput in[2];
    in[0].virtualKey = in[1].virtualKey = VK_ESCAPE;
    in[1].flags = KEYEVENTF_KEYUP;
    PlatformSendInput(in, 2);
  });
  EXPECT_EQ(Run(0), 0);
  // The page is asked with PSN_QUERYCANCEL first; as it answers 0, PSN_RESET follows and the sheet
  // returns 0.
  EXPECT_EQ(log.heard, (std::vector<std::string>{"0:set", "0:query", "0:reset"}));
}

TEST_F(PropertySheetTest, WizardsStepPassOverDecliningPagesAndFinish) {
  // Page 1 answers -1 when it is about to be shown, so Next from page 0 has to go on to page 2.
  log.declineShowing = 1;
  PlatformScriptInput([this] {
    Sheet(PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    Shot("wizard");
    PlatformSendMessage(PlatformGetDlgItem(g_sheet, kWizardNextId), BM_CLICK, 0, 0);
  });
  PlatformScriptInput([this] {
    EXPECT_EQ(Sheet(PSM_GETCURRENTPAGEHWND, 0, 0), Sheet(PSM_INDEXTOHWND, 2, 0));
    // With PSWIZB_FINISH set, Finish replaces Next, which must be hidden.
    Sheet(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_FALSE(PlatformIsWindowVisible(PlatformGetDlgItem(g_sheet, kWizardNextId)));
    Sheet(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  });
  EXPECT_EQ(Run(PSH_WIZARD97 | PSH_HEADER, 0, PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE), 1);
  // "1:set" is the declined page: it is asked but never becomes current, so it gets no "kill".
  // Finish sends page 2 its "finish" without a "kill" before it.
  EXPECT_EQ(log.heard, (std::vector<std::string>{"0:set", "0:next", "0:kill", "1:set", "2:set", "2:finish"}));
}

TEST(PropertySheet, ASheetWithoutPagesOrWithABadTemplateIsNotShown) {
  LPropSheetHeader h;
  EXPECT_EQ(PlatformPropertySheet(h), -1);
  // Three bytes are too short for a dialog template, so the sheet has to fail before it shows a
  // window.
  const uint8_t junk[] = {1, 2, 3};
  LPropSheetPage p;
  p.flags = PSP_DLGINDIRECT;
  p.templateData = junk;
  p.templateSize = sizeof(junk);
  p.proc = &PageProc;
  PlatformPropSheetPage page = PlatformCreatePropertySheetPage(p);
  h.pageCount = 1;
  h.pages = &page;
  EXPECT_EQ(PlatformPropertySheet(h), -1);
  EXPECT_FALSE(PlatformDestroyPropertySheetPage(page)) << "the sheet destroyed the page it was given";
}

}  // namespace
