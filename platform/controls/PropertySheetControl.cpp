// Property sheets and wizards over the dialog manager and our own tab strip.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Monitors.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/PropertySheet.h"
#include "platform/controls/TabControl.h"

namespace {

// Runs a modal sheet or wizard. PlatformPropertySheet collects the page handles in an LSheetState
// on its stack, compiles a dialog template in memory and runs it with SheetProc, which ties the
// state to the window as a property. Page windows are made when first activated, and the pages and
// windows vectors must stay in step, index for index. Buttons, tab changes and PSM_* messages end
// in Activate or Finish, in most cases after the current page was asked for consent. Pages given
// to the sheet are destroyed when it closes.
constexpr const char16_t* kSheetStateProp = u"RoduvidoSheetState";
constexpr int32_t kMaxPages = 100;
// In dialog units, so the band's height follows the sheet's font through Dlu.
constexpr int32_t kHeaderHeightDlu = 36;
constexpr uint32_t kHeaderFace = 0xFFFFFF;
constexpr uint32_t kRuleColour = 0xA0A0A0;

// A page handle points at one of these while it lives.
struct LSheetPage {
  // The text pointers in here are set to the strings below when the page is made, so the object
  // stays at one heap address and is not copied.
  LPropSheetPage record;
  std::u16string title, headerTitle, headerSubTitle;
  std::vector<uint8_t> tmpl;
};

// The set of pages that exist now; take the lock before touching it.
struct LPageTable {
  std::mutex lock;
  std::set<LSheetPage*> live;
};

LPageTable& Pages() {
  // Allocated and never freed, so the table is still usable while other static objects are being
  // destroyed at exit.
  static auto* table = new LPageTable;
  return *table;
}

// Looks the address up without dereferencing it, so a destroyed or invented handle gives null. The
// lock covers the lookup alone, so the caller must see that the page is not destroyed while in
// use.
LSheetPage* PageOf(PlatformPropSheetPage handle) {
  auto* page = reinterpret_cast<LSheetPage*>(handle);
  LPageTable& t = Pages();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.live.count(page) ? page : nullptr;
}

struct LSheetState {
  LPropSheetHeader header;
  std::vector<PlatformPropSheetPage> pages;
  // Runs parallel to pages; 0 marks a page whose window has not been made yet.
  std::vector<PlatformWindow> windows;
  PlatformWindow sheet = 0;
  PlatformWindow tab = 0;
  // Stays -1 until a first page accepts activation.
  int32_t current = -1;
  bool wizard = false;
  bool hasHeader = false;
  int64_t wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  // In the sheet's client coordinates. LayOut must set it before MakePage places a page there.
  LRect pageArea;
  int64_t result = 0;
};

LSheetState* StateOfSheet(PlatformWindow sheet) {
  return reinterpret_cast<LSheetState*>(PlatformGetProp(sheet, kSheetStateProp));
}

// Page templates are shown as children of the sheet whatever style they
// were written with.
bool ChildTemplate(const LSheetPage& page, std::vector<uint8_t>* out, LDialogTemplateInfo* info) {
  // Patches a copy and leaves the page's own template as it was, so the same page can be measured
  // first and created later.
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (page.record.flags & PSP_DLGINDIRECT) {
    data = page.tmpl.data();
    size = page.tmpl.size();
  } else if (!PlatformFindResource(RT_DIALOG, page.record.templateId, &data, &size)) {
    return false;
  }
  // The parse must succeed before the fixed offsets below are used; on failure out is left
  // untouched.
  if (!data || !PlatformParseDialogTemplate(data, size, info)) return false;
  out->assign(data, data + size);
  // An extended template starts with version, signature and help id, which puts exStyle at 8 and
  // style at 12. A plain one starts with style at 0, followed by exStyle at 4.
  const size_t styleAt = info->extended ? 12 : 0;
  const size_t exAt = info->extended ? 8 : 4;
  uint32_t style = 0, ex = 0;
  // Copied with memcpy because a byte buffer promises no alignment for a uint32_t.
  std::memcpy(&style, out->data() + styleAt, 4);
  std::memcpy(&ex, out->data() + exAt, 4);
  // Popup and caption styles do not fit a child window. WS_VISIBLE goes too, so a new page stays
  // hidden until Activate shows it.
  style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | DS_MODALFRAME);
  // DS_CONTROL and WS_EX_CONTROLPARENT let the Tab key move between the page's controls and the
  // sheet's buttons.
  style |= WS_CHILD | DS_CONTROL;
  ex |= WS_EX_CONTROLPARENT;
  std::memcpy(out->data() + styleAt, &style, 4);
  std::memcpy(out->data() + exAt, &ex, 4);
  return true;
}

int64_t Notify(LSheetState& s, int32_t index, int32_t code, int64_t lparam = 0) {
  // A page without a window answers 0, which callers read as no objection, so pages that were
  // never opened cannot block OK or Cancel.
  if (index < 0 || index >= static_cast<int32_t>(s.windows.size()) || !s.windows[index]) return 0;
  PlatformWindow page = s.windows[index];
  // Cleared first, so a page that handles the notification without setting a result answers 0 and
  // not its previous answer.
  PlatformSetWindowLong(page, DWLP_MSGRESULT, 0);
  LPsNotify n;
  n.header = {s.sheet, 0, code};
  n.lparam = lparam;
  return PlatformSendMessage(page, WM_NOTIFY, 0, reinterpret_cast<int64_t>(&n));
}

// Does nothing for a page that already has its window, so Activate can call it each time.
bool MakePage(LSheetState& s, int32_t index) {
  if (s.windows[index]) return true;
  LSheetPage* page = PageOf(s.pages[index]);
  std::vector<uint8_t> bytes;
  LDialogTemplateInfo info;
  if (!page || !ChildTemplate(*page, &bytes, &info)) return false;
  PlatformWindow w = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), s.sheet, page->record.proc,
                                                       reinterpret_cast<int64_t>(&page->record));
  if (!w) return false;
  // Recorded after creation returns, so while the page handles its own WM_INITDIALOG the sheet
  // does not find its window yet.
  s.windows[index] = w;
  // The page is stretched to the shared area, whatever size its template names.
  PlatformMoveWindow(w, s.pageArea.left, s.pageArea.top, s.pageArea.Width(), s.pageArea.Height(), false);
  return true;
}

void ShowWizardButtons(LSheetState& s) {
  if (!s.wizard) return;
  // Next and Finish share one place, so one is hidden whenever the other is shown. PSWIZB_BACK
  // with PSWIZB_DISABLEDFINISH gives Back enabled, Next hidden and Finish visible but greyed.
  const bool finish = (s.wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  PlatformWindow back = PlatformGetDlgItem(s.sheet, kWizardBackId);
  PlatformWindow next = PlatformGetDlgItem(s.sheet, kWizardNextId);
  PlatformWindow done = PlatformGetDlgItem(s.sheet, kWizardFinishId);
  PlatformEnableWindow(back, (s.wizardButtons & PSWIZB_BACK) != 0);
  PlatformShowWindow(next, finish ? SW_HIDE : SW_SHOWNA);
  PlatformEnableWindow(next, (s.wizardButtons & PSWIZB_NEXT) != 0);
  PlatformShowWindow(done, finish ? SW_SHOWNA : SW_HIDE);
  PlatformEnableWindow(done, (s.wizardButtons & PSWIZB_FINISH) != 0);
  // The Enter key follows whichever of the two is showing.
  PlatformSendMessage(s.sheet, DM_SETDEFID, static_cast<uint64_t>(finish ? kWizardFinishId : kWizardNextId), 0);
}

// Makes the page current without asking the old one (the caller did).
// False when the page could not be made or declined (-1 on PSN_SETACTIVE).
bool Activate(LSheetState& s, int32_t index) {
  // An index outside the sheet fails here, which lets callers pass the result of a failed search.
  if (index < 0 || index >= static_cast<int32_t>(s.pages.size()) || !MakePage(s, index)) return false;
  // While the page handles this, current still names the old page. A page that declines keeps its
  // window, hidden, for a later try.
  if (Notify(s, index, PSN_SETACTIVE) == -1) return false;
  const int32_t old = s.current;
  s.current = index;
  // The old page is hidden after the new one has accepted. Activating the current page again hides
  // nothing.
  if (old >= 0 && old != index && s.windows[old]) PlatformShowWindow(s.windows[old], SW_HIDE);
  PlatformShowWindow(s.windows[index], SW_SHOWNA);
  // Keeps the strip in step when the change did not come from a click on it.
  if (s.tab) PlatformSendMessage(s.tab, TCM_SETCURSEL, static_cast<uint64_t>(index), 0);
  if (s.hasHeader) {
    LRect header{0, 0, 0, 0};
    PlatformGetClientRect(s.sheet, &header);
    // Just the band above the page is redrawn, as its title and subtitle belong to the current
    // page.
    header.bottom = s.pageArea.top;
    PlatformInvalidateRect(s.sheet, &header, true);
  }
  ShowWizardButtons(s);
  return true;
}

// Leaves the current page for another: a page that refuses to be left
// (non-zero on PSN_KILLACTIVE) stays.
bool ChangeTo(LSheetState& s, int32_t index) {
  // Asking for the page already showing succeeds without notifying it.
  if (index == s.current) return true;
  if (s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) {
    // Puts the strip back on the page that refused to be left.
    if (s.tab) PlatformSendMessage(s.tab, TCM_SETCURSEL, static_cast<uint64_t>(s.current), 0);
    return false;
  }
  const int32_t old = s.current;
  if (Activate(s, index)) return true;
  // The old page was already told it is being left, so it is activated again and hears
  // PSN_SETACTIVE a second time.
  if (old >= 0) Activate(s, old);
  return false;
}

// The first page with the id wins when several share a template; -1 means none has it.
int32_t IndexOfId(const LSheetState& s, int64_t id) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (LSheetPage* page = PageOf(s.pages[i]); page && page->record.templateId == id) return static_cast<int32_t>(i);
  return -1;
}

// A handle takes precedence over an index. One that is not in this sheet gives -1 and does not
// fall back to wparam.
int32_t IndexOfPage(const LSheetState& s, uint64_t wparam, int64_t lparam) {
  if (lparam) {
    for (size_t i = 0; i < s.pages.size(); ++i)
      if (s.pages[i] == static_cast<PlatformPropSheetPage>(lparam)) return static_cast<int32_t>(i);
    return -1;
  }
  return wparam < s.pages.size() ? static_cast<int32_t>(wparam) : -1;
}

void Finish(LSheetState& s, int64_t result) {
  // Kept as well as passed on, so PSM_GETRESULT can report it.
  s.result = result;
  PlatformEndDialog(s.sheet, result);
}

// Every made page applies; one that answers PSNRET_INVALID becomes current.
bool ApplyAll(LSheetState& s, bool closing) {
  // The current page is asked first, and its refusal stops everything before any page applies.
  if (s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) return false;
  // Pages apply in index order and nothing is rolled back: when the second of three refuses, the
  // first has applied and the third is not asked.
  for (size_t i = 0; i < s.windows.size(); ++i) {
    const int64_t answer = Notify(s, static_cast<int32_t>(i), PSN_APPLY, closing ? 1 : 0);
    if (answer == PSNRET_INVALID) {
      if (static_cast<int32_t>(i) != s.current) Activate(s, static_cast<int32_t>(i));
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  // Wizards and sheets with PSH_NOAPPLYNOW have no such button.
  if (PlatformWindow apply = PlatformGetDlgItem(s.sheet, IDAPPLY)) PlatformEnableWindow(apply, false);
  return true;
}

void Cancel(LSheetState& s) {
  // The current page can veto the cancel with a non-zero answer; after that, the PSN_RESET answers
  // are ignored.
  if (s.current >= 0 && Notify(s, s.current, PSN_QUERYCANCEL) != 0) return;
  for (size_t i = 0; i < s.windows.size(); ++i) Notify(s, static_cast<int32_t>(i), PSN_RESET);
  Finish(s, 0);
}

void WizardStep(LSheetState& s, bool forward) {
  const int64_t answer = Notify(s, s.current, forward ? PSN_WIZNEXT : PSN_WIZBACK);
  if (answer == -1) return;
  // An answer of 0 means the neighbouring page; another value is the template id of the page to go
  // to. An unknown id gives -1, which skips the loop and brings the old page back.
  int32_t target = answer ? IndexOfId(s, answer) : s.current + (forward ? 1 : -1);
  if (s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) return;
  const int32_t old = s.current;
  // Pages that decline activation are passed over in the same direction.
  while (target >= 0 && target < static_cast<int32_t>(s.pages.size())) {
    if (Activate(s, target)) return;
    // A page named by its id is tried once, with no search beyond it. Otherwise, going forward
    // from page 1 when page 2 declines tries page 3.
    if (answer) break;
    target += forward ? 1 : -1;
  }
  // Reached when no page accepted, or when the step led past either end. The old page was told it
  // is being left, so it must be activated again.
  Activate(s, old);
}

void Command(LSheetState& s, uint16_t id) {
  switch (id) {
    case IDOK:
      // The sheet stays open when any page refuses to apply.
      if (ApplyAll(s, true)) Finish(s, 1);
      break;
    case IDCANCEL:
      Cancel(s);
      break;
    case IDAPPLY:
      ApplyAll(s, false);
      break;
    case kSheetHelpId:
      break;
    default:
      break;
  }
}

// Converts dialog units with the sheet's font, so the window must exist before this is called.
LRect Dlu(PlatformWindow sheet, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  LRect r{x, y, x + cx, y + cy};
  PlatformMapDialogRect(sheet, &r);
  return r;
}

void Place(PlatformWindow sheet, int32_t id, const LRect& r) {
  // An item the sheet does not have is passed over, so callers need not know which kind of sheet
  // it is.
  if (PlatformWindow item = PlatformGetDlgItem(sheet, id)) PlatformMoveWindow(item, r.left, r.top, r.Width(), r.Height(), false);
}

// Sizes the sheet around the largest page and sets out its items.
void LayOut(LSheetState& s, int32_t pageCx, int32_t pageCy) {
  // Works on the finished window because these conversions depend on its font. Margins, gaps and
  // button sizes are kept as rectangles from the origin and used for their width and height.
  const LRect page = Dlu(s.sheet, 0, 0, pageCx, pageCy);
  const LRect margin = Dlu(s.sheet, 0, 0, 7, 7);
  const LRect button = Dlu(s.sheet, 0, 0, 50, 14);
  const LRect gap = Dlu(s.sheet, 0, 0, 4, 4);
  int32_t width = 0, bottom = 0;
  if (s.wizard) {
    // The extra pixel is the rule that PaintHeader draws along the bottom of the band.
    const int32_t header = s.hasHeader ? Dlu(s.sheet, 0, 0, 1, kHeaderHeightDlu).Height() + 1 : 0;
    s.pageArea = {margin.Width(), header + margin.Height(), margin.Width() + page.Width(),
                  header + margin.Height() + page.Height()};
    width = page.Width() + 2 * margin.Width();
    bottom = s.pageArea.bottom + margin.Height();
    Place(s.sheet, 0x3026, {0, bottom, width, bottom + 2});
    bottom += 2 + margin.Height();
  } else {
    LRect inner{0, 0, page.Width(), page.Height()};
    LRect outer = inner;
    // With wparam 1 the strip grows the page's rectangle to the window it needs. If a 300 by 200
    // page gives (-4,-24,304,204) and the gap is 6, the strip is 308 by 228 at (6,6) and the page
    // area starts at (10,30).
    PlatformSendMessage(s.tab, TCM_ADJUSTRECT, 1, reinterpret_cast<int64_t>(&outer));
    const LRect tab{gap.Width(), gap.Height(), gap.Width() + outer.Width(), gap.Height() + outer.Height()};
    Place(s.sheet, kSheetTabId, tab);
    s.pageArea = {tab.left + (inner.left - outer.left), tab.top + (inner.top - outer.top), 0, 0};
    s.pageArea.right = s.pageArea.left + page.Width();
    s.pageArea.bottom = s.pageArea.top + page.Height();
    width = tab.right + gap.Width();
    bottom = tab.bottom + gap.Height();
  }
  // Buttons right-aligned in their order, the hidden ones taking no place
  // (the wizard's Finish shares Next's place).
  const int32_t order[] = {kWizardBackId, kWizardNextId, IDOK, IDCANCEL, IDAPPLY, kSheetHelpId};
  std::vector<int32_t> shown;
  for (int32_t id : order)
    if (PlatformGetDlgItem(s.sheet, id)) shown.push_back(id);
  // Counts back from the right margin, with no gap after the last button. Width 400, margin 10 and
  // three buttons of 75 with gap 6 start at 153, and the last ends at 390.
  int32_t x = width - margin.Width() - static_cast<int32_t>(shown.size()) * (button.Width() + gap.Width()) + gap.Width();
  for (int32_t id : shown) {
    // Back and Next touch, as wizards have them.
    const LRect r{x, bottom, x + button.Width(), bottom + button.Height()};
    Place(s.sheet, id, r);
    // Finish is not in the list and gets Next's rectangle, so swapping the two moves nothing.
    if (id == kWizardNextId) Place(s.sheet, kWizardFinishId, r);
    x += button.Width() + (id == kWizardBackId ? 0 : gap.Width());
  }
  bottom += button.Height() + margin.Height();
  LRect frame{0, 0, width, bottom};
  LRect client;
  PlatformGetClientRect(s.sheet, &client);
  LRect outerRect;
  PlatformGetWindowRect(s.sheet, &outerRect);
  // Centred over the parent (the desktop's work area without one).
  const int32_t width2 = outerRect.Width() - client.Width() + frame.Width();
  // Window size minus client size is the frame and caption, which is added to the client size
  // wanted.
  const int32_t height2 = outerRect.Height() - client.Height() + frame.Height();
  LMonitorInfo monitor;
  PlatformGetMonitorInfo(PlatformMonitorFromWindow(s.header.parent ? s.header.parent : s.sheet), &monitor);
  LRect around = monitor.work;
  if (s.header.parent) PlatformGetWindowRect(s.header.parent, &around);
  // The inner max keeps the bounds in order when the sheet is wider than the work area, as
  // std::clamp requires. The sheet then starts at the work area's left edge, and likewise at its
  // top for the height.
  const int32_t left = std::clamp((around.left + around.right - width2) / 2, monitor.work.left,
                                  std::max(monitor.work.left, monitor.work.right - width2));
  const int32_t top = std::clamp((around.top + around.bottom - height2) / 2, monitor.work.top,
                                 std::max(monitor.work.top, monitor.work.bottom - height2));
  PlatformSetWindowPos(s.sheet, 0, left, top, width2, height2, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintHeader(PlatformWindow sheet, LSheetState& s) {
  LPaintStruct ps;
  // Begin and end are paired even when no DC can be made, since an unvalidated window would be
  // asked to paint again.
  PlatformBeginPaint(sheet, &ps);
  PlatformDc dc = ps.cairo ? PlatformCreateDcOverCairo(ps.cairo) : 0;
  if (dc) {
    LRect c;
    PlatformGetClientRect(sheet, &c);
    PlatformFillRect(dc, c, controls::SharedBrush(PlatformGetSysColor(COLOR_BTNFACE)));
    LSheetPage* page = s.current >= 0 ? PageOf(s.pages[s.current]) : nullptr;
    // A page with PSP_HIDEHEADER leaves the band in the plain dialog colour, though the space
    // stays reserved.
    if (s.hasHeader && page && !(page->record.flags & PSP_HIDEHEADER)) {
      // LayOut put one margin between band and page, so taking it off gives the band's height with
      // the rule as its last pixel.
      const int32_t h = s.pageArea.top - Dlu(sheet, 0, 0, 7, 7).Height();
      PlatformFillRect(dc, {0, 0, c.right, h - 1}, controls::SharedBrush(kHeaderFace));
      PlatformFillRect(dc, {0, h - 1, c.right, h}, controls::SharedBrush(kRuleColour));
      PlatformSetBkMode(dc, TRANSPARENT);
      PlatformSetTextColor(dc, 0x000000);
      LLogFont lf;
      PlatformGetLogFont(controls::FontOr(static_cast<PlatformGdiObject>(PlatformSendMessage(sheet, WM_GETFONT, 0, 0))), &lf);
      // The title uses the sheet's own font at bold weight, so it follows whatever font the dialog
      // has.
      lf.weight = 700;
      PlatformGdiObject bold = PlatformCreateFontIndirect(lf);
      PlatformGdiObject old = PlatformSelectObject(dc, bold);
      LRect title{16, 8, c.right - 16, h / 2};
      PlatformDrawText(dc, page->headerTitle.data(), static_cast<int32_t>(page->headerTitle.size()), &title,
                       DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      // This also takes the bold font out of the DC, which must happen before it is deleted below.
      PlatformSelectObject(dc, controls::FontOr(static_cast<PlatformGdiObject>(PlatformSendMessage(sheet, WM_GETFONT, 0, 0))));
      LRect sub{32, h / 2, c.right - 16, h - 4};
      PlatformDrawText(dc, page->headerSubTitle.data(), static_cast<int32_t>(page->headerSubTitle.size()), &sub,
                       DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      PlatformSelectObject(dc, old);
      PlatformDeleteObject(bold);
    }
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(sheet, &ps);
}

// A dialog procedure's return value just says whether it handled the message. The real result
// travels in DWLP_MSGRESULT, so even an answer of 0 has to go through here.
int64_t Answer(PlatformWindow sheet, int64_t value) {
  PlatformSetWindowLong(sheet, DWLP_MSGRESULT, value);
  return 1;
}

int64_t SheetMessage(PlatformWindow sheet, LSheetState& s, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case PSM_SETCURSEL: {
      const int32_t i = IndexOfPage(s, wparam, lparam);
      // Goes through ChangeTo, so the current page can refuse a change asked for by code as well.
      return Answer(sheet, i >= 0 && ChangeTo(s, i) ? 1 : 0);
    }
    case PSM_SETCURSELID: {
      const int32_t i = IndexOfId(s, lparam);
      return Answer(sheet, i >= 0 && ChangeTo(s, i) ? 1 : 0);
    }
    case PSM_ADDPAGE: {
      // On failure the sheet has not taken the handle, which stays the caller's to destroy.
      if (!PageOf(static_cast<PlatformPropSheetPage>(lparam)) || s.pages.size() >= kMaxPages) return Answer(sheet, 0);
      // From here the sheet owns the page. Both vectors grow together, with 0 for a window to be
      // made later.
      s.pages.push_back(static_cast<PlatformPropSheetPage>(lparam));
      s.windows.push_back(0);
      if (s.tab) {
        LSheetPage* page = PageOf(s.pages.back());
        LTabControlItem item;
        item.text = page->title.c_str();
        PlatformSendMessage(s.tab, TCM_INSERTITEMW, s.pages.size() - 1, reinterpret_cast<int64_t>(&item));
      }
      return Answer(sheet, 1);
    }
    case PSM_REMOVEPAGE: {
      const int32_t i = IndexOfPage(s, wparam, lparam);
      // The last remaining page cannot be removed, so the sheet does not run empty.
      if (i < 0 || s.pages.size() == 1) return Answer(sheet, 0);
      if (i == s.current) {
        // Moves to a neighbour while the indexes are still unchanged: from page 0 to page 1,
        // otherwise to the one before. The page being removed is not asked.
        Activate(s, i == 0 ? 1 : i - 1);
      }
      // The window goes before the page, because its dialog procedure was given a pointer to the
      // page's record.
      if (s.windows[i]) PlatformDestroyWindow(s.windows[i]);
      PlatformDestroyPropertySheetPage(s.pages[i]);
      s.pages.erase(s.pages.begin() + i);
      s.windows.erase(s.windows.begin() + i);
      // Pages after the removed one move down: with current 3, removing page 1 makes it 2.
      if (s.current > i) --s.current;
      if (s.tab) {
        PlatformSendMessage(s.tab, TCM_DELETEITEM, static_cast<uint64_t>(i), 0);
        PlatformSendMessage(s.tab, TCM_SETCURSEL, static_cast<uint64_t>(s.current), 0);
      }
      return Answer(sheet, 1);
    }
    case PSM_CHANGED:
      if (PlatformWindow apply = PlatformGetDlgItem(sheet, IDAPPLY)) PlatformEnableWindow(apply, true);
      return Answer(sheet, 0);
    case PSM_UNCHANGED:
      if (PlatformWindow apply = PlatformGetDlgItem(sheet, IDAPPLY)) PlatformEnableWindow(apply, false);
      return Answer(sheet, 0);
    case PSM_CANCELTOCLOSE:
      // Just the text changes; the button keeps IDCANCEL and still goes through Cancel.
      PlatformSetDlgItemText(sheet, IDCANCEL, u"Close");
      if (PlatformWindow ok = PlatformGetDlgItem(sheet, IDOK)) PlatformEnableWindow(ok, false);
      return Answer(sheet, 0);
    case PSM_APPLY:
      return Answer(sheet, ApplyAll(s, false) ? 1 : 0);
    case PSM_SETWIZBUTTONS:
      s.wizardButtons = lparam;
      ShowWizardButtons(s);
      return Answer(sheet, 0);
    case PSM_PRESSBUTTON: {
      const int32_t ids[] = {kWizardBackId, kWizardNextId, kWizardFinishId, IDOK, IDAPPLY, IDCANCEL, kSheetHelpId};
      // The table follows the PSBTN_* values from 0 to 6. Posting lets the page that asked finish
      // its own handler before the button acts, which may close the sheet.
      if (wparam < 7) PlatformPostWindowMessage(sheet, WM_COMMAND, static_cast<uint64_t>(ids[wparam]), 0);
      return Answer(sheet, 0);
    }
    case PSM_GETTABCONTROL:
      return Answer(sheet, static_cast<int64_t>(s.tab));
    case PSM_ISDIALOGMESSAGE: {
      const auto* m = reinterpret_cast<const LWindowMessage*>(lparam);
      return Answer(sheet, m && PlatformIsDialogMessage(sheet, *m) ? 1 : 0);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(sheet, s.current >= 0 ? static_cast<int64_t>(s.windows[s.current]) : 0);
    case PSM_SETTITLEW:
      PlatformSetWindowText(sheet, reinterpret_cast<const char16_t*>(lparam));
      return Answer(sheet, 0);
    case PSM_SETFINISHTEXTW:
      PlatformSetDlgItemText(sheet, kWizardFinishId, reinterpret_cast<const char16_t*>(lparam));
      // Back keeps its setting while Next gives way to an enabled Finish.
      s.wizardButtons = PSWIZB_FINISH | (s.wizardButtons & PSWIZB_BACK);
      ShowWizardButtons(s);
      return Answer(sheet, 0);
    case PSM_SETHEADERTITLEW:
    case PSM_SETHEADERSUBTITLEW: {
      LSheetPage* page = wparam < s.pages.size() ? PageOf(s.pages[wparam]) : nullptr;
      // The text is copied into the page, so the caller's buffer may go afterwards; null clears
      // it.
      if (page) {
        const auto* text = reinterpret_cast<const char16_t*>(lparam);
        (message == PSM_SETHEADERTITLEW ? page->headerTitle : page->headerSubTitle) = text ? text : u"";
        PlatformInvalidateRect(sheet, nullptr, true);
      }
      return Answer(sheet, 0);
    }
    case PSM_HWNDTOINDEX: {
      // Unmade pages hold 0, so the first test keeps a wparam of 0 from matching one of them.
      for (size_t i = 0; i < s.windows.size(); ++i)
        if (s.windows[i] && s.windows[i] == static_cast<PlatformWindow>(wparam)) return Answer(sheet, static_cast<int64_t>(i));
      return Answer(sheet, -1);
    }
    case PSM_INDEXTOHWND:
      return Answer(sheet, wparam < s.windows.size() ? static_cast<int64_t>(s.windows[wparam]) : 0);
    case PSM_PAGETOINDEX:
      return Answer(sheet, IndexOfPage(s, 0, lparam));
    case PSM_INDEXTOPAGE:
      return Answer(sheet, wparam < s.pages.size() ? static_cast<int64_t>(s.pages[wparam]) : 0);
    case PSM_IDTOINDEX:
      return Answer(sheet, IndexOfId(s, lparam));
    case PSM_INDEXTOID: {
      LSheetPage* page = wparam < s.pages.size() ? PageOf(s.pages[wparam]) : nullptr;
      return Answer(sheet, page ? page->record.templateId : 0);
    }
    case PSM_GETRESULT:
      return Answer(sheet, s.result);
    default:
      // Returned without Answer, which tells the dialog manager that the message was not handled.
      return 0;
  }
}

int64_t SheetProc(PlatformWindow sheet, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_INITDIALOG) {
    auto* s = reinterpret_cast<LSheetState*>(lparam);
    s->sheet = sheet;
    // Set before the strip, layout and pages are touched, because messages they send back find the
    // state through this property.
    PlatformSetProp(sheet, kSheetStateProp, lparam);
    s->tab = PlatformGetDlgItem(sheet, kSheetTabId);
    int32_t cx = 0, cy = 0;
    for (PlatformPropSheetPage handle : s->pages) {
      LSheetPage* page = PageOf(handle);
      std::vector<uint8_t> bytes;
      LDialogTemplateInfo info;
      // The sheet is sized for the largest page in each direction. A page whose template cannot be
      // read adds nothing and fails later in MakePage.
      if (page && ChildTemplate(*page, &bytes, &info)) cx = std::max<int32_t>(cx, info.cx), cy = std::max<int32_t>(cy, info.cy);
      if (page && s->tab) {
        LTabControlItem item;
        item.text = page->title.c_str();
        // The windows vector has one entry per page already handled, so its size is this page's
        // index.
        PlatformSendMessage(s->tab, TCM_INSERTITEMW, s->windows.size(), reinterpret_cast<int64_t>(&item));
      }
      s->windows.push_back(0);
    }
    // Must come before any activation, which places the page in the area computed here.
    LayOut(*s, cx, cy);
    // Called with the items in place but before the first page window exists.
    if (s->header.flags & PSH_USECALLBACK && s->header.callback) s->header.callback(sheet, PSCB_INITIALIZED, 0);
    // The page list is known not to be empty here, so the upper bound is at least 0.
    int32_t start = std::clamp(s->header.startPage, 0, static_cast<int32_t>(s->pages.size()) - 1);
    if (!Activate(*s, start)) {
      // When the start page declines, the first page that accepts is shown instead.
      for (int32_t i = 0; i < static_cast<int32_t>(s->pages.size()) && s->current < 0; ++i) Activate(*s, i);
    }
    if (s->current < 0) {
      Finish(*s, -1);
      return 0;
    }
    // Focus is set by hand, and the 0 returned below keeps the dialog manager from moving it to
    // its own choice.
    if (PlatformWindow first = PlatformGetNextDlgTabItem(s->windows[s->current], 0, false)) PlatformSetFocus(first);
    return 0;
  }
  LSheetState* s = StateOfSheet(sheet);
  // Messages can arrive before WM_INITDIALOG and after WM_DESTROY, when no state is attached.
  if (!s) return 0;
  switch (message) {
    case WM_COMMAND: {
      const uint16_t id = static_cast<uint16_t>(wparam & 0xFFFF);
      if (id == kWizardBackId || id == kWizardNextId) {
        WizardStep(*s, id == kWizardNextId);
      } else if (id == kWizardFinishId) {
        // The current page alone decides, with 0 for yes. Finishing sends no PSN_APPLY to the
        // pages.
        if (Notify(*s, s->current, PSN_WIZFINISH) == 0) Finish(*s, 1);
      } else if (id == kSheetHelpId) {
        Notify(*s, s->current, PSN_HELP);
      } else {
        Command(*s, id);
      }
      return 1;
    }
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const LNotifyHeader*>(lparam);
      if (!h || h->from != s->tab) return 0;
      if (h->code == TCN_SELCHANGING)
        return Answer(sheet, s->current >= 0 && Notify(*s, s->current, PSN_KILLACTIVE) != 0 ? 1 : 0);
      if (h->code == TCN_SELCHANGE) {
        const int32_t i = static_cast<int32_t>(PlatformSendMessage(s->tab, TCM_GETCURSEL, 0, 0));
        // The page being left already agreed on TCN_SELCHANGING, so Activate is called directly.
        // The strip has moved by now and must be set back if the new page declines.
        if (!Activate(*s, i) && s->current >= 0) PlatformSendMessage(s->tab, TCM_SETCURSEL, static_cast<uint64_t>(s->current), 0);
      }
      return Answer(sheet, 0);
    }
    case WM_PAINT:
      if (!s->hasHeader) return 0;
      PaintHeader(sheet, *s);
      return 1;
    case WM_DESTROY:
      // The state lives on the caller's stack, so messages after this must no longer find it.
      PlatformRemoveProp(sheet, kSheetStateProp);
      return 0;
    default:
      return SheetMessage(sheet, *s, message, wparam, lparam);
  }
}

}  // namespace

PlatformPropSheetPage PlatformCreatePropertySheetPage(const LPropSheetPage& record) {
  // A record smaller than this layout is refused, as its later fields could not be read.
  if (record.size < sizeof(LPropSheetPage) || !record.proc) return 0;
  auto* page = new LSheetPage;
  page->record = record;
  if (record.flags & PSP_DLGINDIRECT) {
    if (!record.templateData || !record.templateSize) {
      delete page;
      return 0;
    }
    page->tmpl.assign(record.templateData, record.templateData + record.templateSize);
    // The record must point at the copy, because the caller may free its own bytes after this
    // call.
    page->record.templateData = page->tmpl.data();
  }
  std::vector<uint8_t> bytes;
  LDialogTemplateInfo info;
  // A template that cannot be read does not fail the call; it leaves the title to the record or
  // empty.
  const bool parsed = ChildTemplate(*page, &bytes, &info);
  if ((record.flags & PSP_USETITLE) && record.title) page->title = record.title;
  else if (parsed) page->title = info.title;
  if ((record.flags & PSP_USEHEADERTITLE) && record.headerTitle) page->headerTitle = record.headerTitle;
  if ((record.flags & PSP_USEHEADERSUBTITLE) && record.headerSubTitle) page->headerSubTitle = record.headerSubTitle;
  // Taken after the strings have their final text, as assigning to one can move its buffer.
  page->record.title = page->title.c_str();
  page->record.headerTitle = page->headerTitle.c_str();
  page->record.headerSubTitle = page->headerSubTitle.c_str();
  LPageTable& t = Pages();
  std::lock_guard<std::mutex> hold(t.lock);
  // Entered last, so PageOf cannot hand out a half-built page.
  t.live.insert(page);
  return reinterpret_cast<PlatformPropSheetPage>(page);
}

bool PlatformDestroyPropertySheetPage(PlatformPropSheetPage handle) {
  auto* page = reinterpret_cast<LSheetPage*>(handle);
  {
    LPageTable& t = Pages();
    std::lock_guard<std::mutex> hold(t.lock);
    // Removing the handle under the lock lets one caller win, and a second destroy of the same
    // handle returns false. Null is never in the set and fails the same way.
    if (!t.live.erase(page)) return false;
  }
  delete page;
  return true;
}

int64_t PlatformPropertySheet(const LPropSheetHeader& header) {
  PlatformRegisterStandardControls();
  LSheetState s;
  s.header = header;
  s.wizard = (header.flags & (PSH_WIZARD | PSH_WIZARD97)) != 0;
  const int32_t count = std::clamp(header.pageCount, 0, kMaxPages);
  for (int32_t i = 0; i < count; ++i) {
    PlatformPropSheetPage page = 0;
    if (header.flags & PSH_PROPSHEETPAGE) {
      if (header.pageRecords) page = PlatformCreatePropertySheetPage(header.pageRecords[i]);
    } else if (header.pages) {
      // Dead handles are dropped and the rest close up: with the second of three gone, the third
      // becomes page 1. A startPage counted by the caller refers to this shortened list.
      page = PageOf(header.pages[i]) ? header.pages[i] : 0;
    }
    if (page) s.pages.push_back(page);
  }
  // Walks the list as it stands when called, so it covers pages added with PSM_ADDPAGE and skips
  // those already removed.
  auto release = [&] {
    for (PlatformPropSheetPage page : s.pages) PlatformDestroyPropertySheetPage(page);
  };
  if (s.pages.empty()) {
    release();
    return -1;
  }
  bool help = (header.flags & PSH_HASHELP) != 0;
  for (PlatformPropSheetPage handle : s.pages) {
    LSheetPage* page = PageOf(handle);
    help = help || (page->record.flags & PSP_HASHELP);
    // One page with a header title gives the whole wizard a header band, since all pages share one
    // area.
    s.hasHeader = s.hasHeader || (s.wizard && !page->headerTitle.empty());
  }
  // The sheet's own template; the items are set out once the font is known.
  std::vector<LDialogTableItem> items;
  if (s.wizard) {
    // Every item starts as one unit square at the origin; LayOut gives it its real place.
    items.push_back({u"Static", 0x3026, u"", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 0, 1, 1});
    items.push_back({u"Button", kWizardBackId, u"< &Back", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 0, 0, 1, 1});
    items.push_back({u"Button", kWizardNextId, u"&Next >", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 1, 1});
    // Made without WS_VISIBLE because it lies on top of Next; ShowWizardButtons reveals it.
    items.push_back({u"Button", kWizardFinishId, u"Finish", WS_CHILD | WS_TABSTOP, 0, 0, 0, 1, 1});
    items.push_back({u"Button", IDCANCEL, u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 1, 1});
  } else {
    items.push_back({kTabControlClassName, kSheetTabId, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 1, 1});
    items.push_back({u"Button", IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 0, 0, 1, 1});
    items.push_back({u"Button", IDCANCEL, u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 1, 1});
    // Apply starts disabled, and PSM_CHANGED from a page enables it.
    if (!(header.flags & PSH_NOAPPLYNOW))
      items.push_back({u"Button", IDAPPLY, u"&Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 0, 0, 1, 1});
  }
  if (help) items.push_back({u"Button", kSheetHelpId, u"&Help", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 1, 1});
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
  table.exStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
  // A provisional size, replaced by LayOut once the pages have been measured.
  table.cx = 200;
  table.cy = 150;
  table.caption = header.caption ? header.caption : u"";
  table.items = items.data();
  table.itemCount = static_cast<int32_t>(items.size());
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  // The callback may replace or resize the bytes, so their address and size are read after it
  // returns.
  if ((header.flags & PSH_USECALLBACK) && header.callback) header.callback(0, PSCB_PRECREATE, reinterpret_cast<int64_t>(&bytes));
  // Returns when the dialog has ended, which is why a pointer to the local state can be handed
  // over.
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), header.parent, &SheetProc,
                                                        reinterpret_cast<int64_t>(&s));
  // The page windows are gone by now, so nothing uses the records any more.
  release();
  // Both a dialog that could not be made and one where no page accepted come out as -1.
  return result < 0 ? -1 : result;
}
