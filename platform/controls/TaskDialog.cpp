// The task dialog and the message box: one modal dialog built at
// WM_INITDIALOG from the standard controls, laid out in pixels.
#include "platform/controls/TaskDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Monitors.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"

namespace {

using controls::SharedBrush;
using controls::SharedPen;

// Both entry points fill an LDialogRun on their stack and pass it to Run, which opens a modal
// dialog and blocks until it ends. DialogProc receives the run at WM_INITDIALOG, lets Build
// create, measure and place the controls, and then records the radio and check box state in the
// run while the user works. A button press goes to the caller's callback first; if that returns 0,
// Finish ends the dialog with the button's id, which comes back through Run as the answer. The run
// has to outlive the window, since the window holds a plain pointer to it.
constexpr int32_t kIconId = 0xFFF0;
constexpr int32_t kInstructionId = 0xFFF1;
constexpr int32_t kVerificationId = 0xFFF2;
// Radios and links get ids by position, so the caller's own radio ids cannot clash with other
// controls. With at most 0x400 of each, the ranges end below 0xF400 and 0xFC00: they do not
// overlap, stay clear of the fixed ids, and fit the 16 bits that WM_COMMAND has for an id.
constexpr int32_t kRadioBaseId = 0xF000;  // radio i is kRadioBaseId + i
constexpr int32_t kLinkBaseId = 0xF800;   // link i is kLinkBaseId + i
constexpr int32_t kMaxRadios = 0x400;
constexpr int32_t kMaxLinks = 0x400;
constexpr uint32_t kLinkColour = 0xCC6600;
constexpr int32_t kMargin = 12;
constexpr int32_t kIconSize = 32;
constexpr int32_t kButtonHeight = 23;
constexpr int32_t kButtonGap = 6;
constexpr int32_t kLinkHeight = 42;
constexpr int32_t kFooterHeight = 42;
constexpr int32_t kDefaultWidth = 360;
constexpr uint32_t kContentBack = 0xFFFFFF;
constexpr uint32_t kFooterBack = 0xF0F0F0;
constexpr uint32_t kFooterLine = 0xDFDFDF;
constexpr uint32_t kInstructionColour = 0x993300;

struct LDialogRun {
  LTaskDialogConfig config;
  // The order matters: Build takes the first buttonCount entries for the custom ones, which alone
  // can become command links.
  std::vector<LTaskDialogButton> buttons;  // custom, then common
  bool links = false;
  int32_t escapeId = 0;  // what Esc and the close box give; 0 ignores them
  uint32_t exStyle = 0;
  bool foreground = false;
  int32_t verification = 0;
  // Client y where the content ends and the footer begins. Build sets it, and the painting and
  // colour messages use it to choose the background.
  int32_t footerTop = 0;
  PlatformGdiObject instructionFont = 0;
  PlatformGdiObject linkFont = 0;
  std::vector<LTaskDialogButton> radios;
  // The caller's id, not the control's; 0 while none has been chosen.
  int32_t radio = 0;  // the checked radio's id
  std::u16string shownContent;
  std::vector<std::pair<std::u16string, std::u16string>> hyperlinks;  // text, href
};

// The content with its <a href="...">text</a> links taken out (the text
// stays), and the links found.
void SplitLinks(const std::u16string& content, std::u16string* shown,
                std::vector<std::pair<std::u16string, std::u16string>>* links) {
  // Example: in "See", a link to x around "here", and a full stop, the shown text becomes "See
  // here." and the list gets the pair "here" and "x". Text before a link is copied as it is, and
  // the scan resumes after the closing tag.
  size_t at = 0;
  while (at < content.size()) {
    const size_t open = content.find(u"<a href=\"", at);
    // The 9 is the length of the opening tag up to and including its first quote. A failed search
    // is passed on through the next two lines, so one test of close covers a missing piece at any
    // of the three places.
    const size_t hrefEnd = open == std::u16string::npos ? open : content.find(u"\">", open + 9);
    const size_t close = hrefEnd == std::u16string::npos ? hrefEnd : content.find(u"</a>", hrefEnd + 2);
    // An incomplete link, or one past the limit, stays in the text with its tags, along with the
    // rest of the content. The limit keeps link ids within their range.
    if (close == std::u16string::npos || links->size() >= static_cast<size_t>(kMaxLinks)) {
      shown->append(content, at, std::u16string::npos);
      return;
    }
    shown->append(content, at, open - at);
    std::u16string text = content.substr(hrefEnd + 2, close - hrefEnd - 2);
    shown->append(text);
    links->push_back({text, content.substr(open + 9, hrefEnd - open - 9)});
    at = close + 4;
  }
}

struct LCommon {
  uint32_t flag;
  int32_t id;
  const char16_t* text;
};
// The table's order, not that of the flag bits, decides how the common buttons follow one another.
constexpr LCommon kCommonButtons[] = {
    {TDCBF_OK_BUTTON, IDOK, u"OK"},         {TDCBF_YES_BUTTON, IDYES, u"&Yes"},
    {TDCBF_NO_BUTTON, IDNO, u"&No"},        {TDCBF_RETRY_BUTTON, IDRETRY, u"&Retry"},
    {TDCBF_CANCEL_BUTTON, IDCANCEL, u"Cancel"}, {TDCBF_CLOSE_BUTTON, IDCLOSE, u"&Close"},
};

// Returns 0 when there is no callback. For a button click 0 means that the dialog may close, so a
// dialog without a callback closes at once.
int64_t Notify(LDialogRun* run, PlatformWindow dialog, uint32_t code, uint64_t wparam = 0, int64_t lparam = 0) {
  if (!run->config.callback) return 0;
  return run->config.callback(dialog, code, wparam, lparam, run->config.callbackData);
}

// The height of the text wrapped at width with the DC's font.
int32_t TextHeight(PlatformDc dc, const std::u16string& text, int32_t width) {
  if (text.empty()) return 0;
  // The drawing call gets a writable buffer, which the const string cannot give.
  std::u16string copy = text;
  LRect r{0, 0, width, 0};
  // DT_CALCRECT draws nothing and only extends the rectangle to the wrapped text. The caller has
  // to select the font that the control will use, or the height will not fit it.
  PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  return r.Height();
}

int32_t TextWidth(PlatformDc dc, const char16_t* text) {
  std::u16string shown = PlatformShownText(text ? text : u"");
  LSize size;
  PlatformGetTextExtentPoint(dc, shown.data(), static_cast<int32_t>(shown.size()), &size);
  return size.cx;
}

// Takes the place as edges in the dialog's client coordinates. Returns 0 if the window cannot be
// created. The font is lent to the control, so it has to live as long as the dialog does.
PlatformWindow Child(PlatformWindow dialog, const char16_t* cls, const char16_t* text, uint32_t style, LRect r,
                     int32_t id, PlatformGdiObject font) {
  PlatformWindow w = PlatformCreateWindow(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(),
                                          r.Height(), dialog, static_cast<uint64_t>(id), nullptr);
  if (w) PlatformSendMessage(w, WM_SETFONT, font, 0);
  return w;
}

// An id that matches no button falls back to the first one, so highlight, focus and Enter agree on
// a button that exists.
int32_t DefaultId(const LDialogRun& run) {
  for (const LTaskDialogButton& b : run.buttons)
    if (b.id == run.config.defaultButton) return b.id;
  return run.buttons.empty() ? 0 : run.buttons.front().id;
}

// Lays out from top to bottom with y as the running position: icon and instruction, content,
// links, radios, command links, then the footer. Widths come first, since the wrapped heights
// depend on them. The window is sized last, when the total height is known.
void Build(PlatformWindow dialog, LDialogRun* run) {
  const LTaskDialogConfig& c = run->config;
  PlatformGdiObject font = controls::FontOr(static_cast<PlatformGdiObject>(PlatformSendMessage(dialog, WM_GETFONT, 0, 0)));
  LLogFont lf;
  PlatformGetLogFont(font, &lf);
  lf.height = -16;
  run->instructionFont = PlatformCreateFontIndirect(lf);
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformSelectObject(dc, font);

  const LSize base = PlatformGetDialogBaseUnits();
  // The caller's width is in dialog units, each a quarter of the base width: 200 units with a base
  // of 8 make 400 pixels.
  int32_t width = c.width ? static_cast<int32_t>(c.width) * base.cx / 4 : kDefaultWidth;
  // The footer's push buttons and check box decide the least width.
  std::vector<int32_t> pushWidths;
  int32_t footerWidth = 2 * kMargin;
  for (const LTaskDialogButton& b : run->buttons) {
    // Command links go into the content area. Their width of 0 keeps pushWidths in step with the
    // buttons and marks them for the two loops below; a push button is at least 66 wide, so 0 is
    // unambiguous. Cancel and Close stay in the footer.
    if (run->links && b.id != IDCANCEL && b.id != IDCLOSE && &b - run->buttons.data() < c.buttonCount) {
      pushWidths.push_back(0);
      continue;
    }
    int32_t w = std::max(66, TextWidth(dc, b.text) + 24);
    pushWidths.push_back(w);
    footerWidth += w + kButtonGap;
  }
  int32_t verifyWidth = 0;
  if (c.verificationText) {
    verifyWidth = TextWidth(dc, c.verificationText) + 24;
    footerWidth += verifyWidth + kMargin;
  }
  const bool icon = c.mainIcon == TD_WARNING_ICON || c.mainIcon == TD_ERROR_ICON || c.mainIcon == TD_INFORMATION_ICON;
  const int32_t textLeft = kMargin + (icon ? kIconSize + 10 : 0);
  // With an icon and the default width this is 54 + 360 + 12 = 426. A wider footer widens the
  // dialog, and the text then wraps at the larger width.
  int32_t clientWidth = std::max(textLeft + width + kMargin, footerWidth);
  const int32_t textWidth = clientWidth - textLeft - kMargin;

  int32_t y = kMargin + 2;
  if (icon) Child(dialog, kStaticClassName, u"", SS_OWNERDRAW, {kMargin, y, kMargin + kIconSize, y + kIconSize}, kIconId, font);
  if (c.mainInstruction && *c.mainInstruction) {
    // The instruction is measured in its own larger font; the normal one goes back for the texts
    // that follow.
    PlatformSelectObject(dc, run->instructionFont);
    int32_t h = TextHeight(dc, c.mainInstruction, textWidth);
    PlatformSelectObject(dc, font);
    Child(dialog, kStaticClassName, c.mainInstruction, SS_NOPREFIX, {textLeft, y, textLeft + textWidth, y + h},
          kInstructionId, run->instructionFont);
    y += h + 10;
  }
  if (!run->shownContent.empty()) {
    int32_t h = TextHeight(dc, run->shownContent, textWidth);
    Child(dialog, kStaticClassName, run->shownContent.c_str(), SS_NOPREFIX, {textLeft, y, textLeft + textWidth, y + h},
          kMessageBoxTextId, font);
    y += h + 10;
  }
  if (!run->hyperlinks.empty()) {
    // Reads the dialog's font again, because lf still holds the instruction's height.
    lf.height = 0;
    PlatformGetLogFont(font, &lf);
    lf.underline = 1;
    run->linkFont = PlatformCreateFontIndirect(lf);
    for (size_t i = 0; i < run->hyperlinks.size(); ++i) {
      const int32_t h = std::max(TextHeight(dc, run->hyperlinks[i].first, textWidth), 14);
      // SS_NOTIFY makes the static control report clicks, which WM_COMMAND passes on as
      // TDN_HYPERLINK_CLICKED. The control is only as wide as its text, so the empty space beside
      // it is not clickable.
      Child(dialog, kStaticClassName, run->hyperlinks[i].first.c_str(), SS_NOPREFIX | SS_NOTIFY,
            {textLeft, y, textLeft + std::min(textWidth, TextWidth(dc, run->hyperlinks[i].first.c_str()) + 2), y + h},
            kLinkBaseId + static_cast<int32_t>(i), run->linkFont);
      y += h + 4;
    }
    y += 6;
  }
  for (size_t i = 0; i < run->radios.size(); ++i) {
    const int32_t id = kRadioBaseId + static_cast<int32_t>(i);
    // WS_GROUP on the first radio starts the group in which the automatic buttons clear one
    // another.
    PlatformWindow r = Child(dialog, kButtonClassName, run->radios[i].text,
                             BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
                             {textLeft, y, textLeft + textWidth, y + 20}, id, font);
    if (run->radios[i].id == run->radio) PlatformSendMessage(r, BM_SETCHECK, BST_CHECKED, 0);
    y += 22;
  }
  if (!run->radios.empty()) y += 8;
  const int32_t defaultId = DefaultId(*run);
  PlatformWindow focus = 0;
  for (size_t i = 0; i < run->buttons.size(); ++i) {
    if (pushWidths[i] != 0) continue;
    const LTaskDialogButton& b = run->buttons[i];
    uint32_t kind = b.id == defaultId ? BS_DEFCOMMANDLINK : BS_COMMANDLINK;
    PlatformWindow w = Child(dialog, kButtonClassName, b.text, kind | WS_TABSTOP,
                             {textLeft, y, textLeft + textWidth, y + kLinkHeight}, b.id, font);
    if (b.id == defaultId) focus = w;
    y += kLinkHeight + 2;
  }
  // A short text must not let the footer run into the icon: with one, y is at least 12 + 2 + 32 +
  // 10 = 56 before the 4 are added.
  y = std::max(y, icon ? kMargin + 2 + kIconSize + 10 : y) + 4;
  run->footerTop = y;
  // If the buttons are all command links and there is no check box, footerWidth is still the two
  // margins, and no footer is made.
  const bool footer = footerWidth > 2 * kMargin;
  int32_t x = clientWidth - kMargin;
  const int32_t buttonTop = y + (kFooterHeight - kButtonHeight) / 2;
  // Placed from the right edge, last button first, so they read in list order from left to right.
  // With a client width of 426 and two buttons of 66, the last is at 348 to 414 and the one before
  // at 276 to 342.
  for (size_t i = run->buttons.size(); i-- > 0;) {
    if (pushWidths[i] == 0) continue;
    const LTaskDialogButton& b = run->buttons[i];
    x -= pushWidths[i];
    uint32_t kind = b.id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    PlatformWindow w = Child(dialog, kButtonClassName, b.text, kind | WS_TABSTOP,
                             {x, buttonTop, x + pushWidths[i], buttonTop + kButtonHeight}, b.id, font);
    if (b.id == defaultId) focus = w;
    x -= kButtonGap;
  }
  if (c.verificationText) {
    PlatformWindow box = Child(dialog, kButtonClassName, c.verificationText, BS_AUTOCHECKBOX | WS_TABSTOP,
                               {kMargin, buttonTop, kMargin + verifyWidth, buttonTop + kButtonHeight},
                               kVerificationId, font);
    if (run->verification) PlatformSendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
  }
  PlatformDeleteDc(dc);
  const int32_t clientHeight = y + (footer ? kFooterHeight : 0);

  // Size and place: over the owner's centre when asked, else the monitor's.
  LRect frame{0, 0, clientWidth, clientHeight};
  PlatformAdjustWindowRectEx(&frame, static_cast<uint32_t>(PlatformGetWindowLong(dialog, GWL_STYLE)), false,
                             static_cast<uint32_t>(PlatformGetWindowLong(dialog, GWL_EXSTYLE)));
  LRect around;
  LMonitorInfo monitor;
  PlatformGetMonitorInfo(PlatformMonitorFromWindow(c.owner ? c.owner : dialog), &monitor);
  around = monitor.work;
  if ((c.flags & TDF_POSITION_RELATIVE_TO_WINDOW) && c.owner) PlatformGetWindowRect(c.owner, &around);
  int32_t left = (around.left + around.right - frame.Width()) / 2;
  int32_t top = (around.top + around.bottom - frame.Height()) / 2;
  // Keeps the dialog inside the monitor's work area even when the owner is partly outside. The
  // inner max stops the upper bound from falling below the lower one, which std::clamp requires; a
  // dialog larger than the area starts at its left edge.
  left = std::clamp(left, monitor.work.left, std::max(monitor.work.left, monitor.work.right - frame.Width()));
  top = std::clamp(top, monitor.work.top, std::max(monitor.work.top, monitor.work.bottom - frame.Height()));
  PlatformWindow after = run->exStyle & WS_EX_TOPMOST ? kWindowTopmost : kWindowTop;
  PlatformSetWindowPos(dialog, after, left, top, frame.Width(), frame.Height(), SWP_NOACTIVATE);
  // Done here because WM_INITDIALOG returns 0, which leaves the focus where it was put.
  if (focus) PlatformSetFocus(focus);
}

// Draws the shape and then the mark over it. Any icon other than information and warning gets the
// error look.
void DrawIcon(const LDrawItemStruct& d, uint16_t icon) {
  const uint32_t colour = icon == TD_INFORMATION_ICON ? 0xD77800 : icon == TD_WARNING_ICON ? 0x00B9FF : 0x2311E8;
  const LRect& r = d.rcItem;
  PlatformFillRect(d.dc, r, SharedBrush(kContentBack));
  PlatformGdiObject oldBrush = PlatformSelectObject(d.dc, SharedBrush(colour));
  PlatformGdiObject oldPen = PlatformSelectObject(d.dc, SharedPen(colour));
  if (icon == TD_WARNING_ICON) {
    // A triangle for warnings, a disc for the rest.
    for (int32_t row = 0; row < r.Height(); ++row) {
      // The row's half width grows evenly from the tip: row 16 of a 32 by 32 icon has 8, so 17
      // pixels are filled around the middle.
      int32_t half = row * r.Width() / (2 * r.Height());
      int32_t mid = (r.left + r.right) / 2;
      PlatformFillRect(d.dc, {mid - half, r.top + row, mid + half + 1, r.top + row + 1}, SharedBrush(colour));
    }
  } else {
    PlatformEllipse(d.dc, r.left, r.top, r.right, r.bottom);
  }
  PlatformSelectObject(d.dc, oldBrush);
  PlatformSelectObject(d.dc, oldPen);
  LLogFont lf;
  lf.height = -20;
  lf.weight = FW_BOLD;
  PlatformGdiObject font = PlatformCreateFontIndirect(lf);
  PlatformGdiObject oldFont = PlatformSelectObject(d.dc, font);
  PlatformSetBkMode(d.dc, TRANSPARENT);
  PlatformSetTextColor(d.dc, icon == TD_WARNING_ICON ? 0x000000 : 0xFFFFFF);
  char16_t mark[2] = {icon == TD_INFORMATION_ICON ? u'i' : icon == TD_WARNING_ICON ? u'!' : u'\u00D7', 0};
  LRect t = r;
  // Moves the centre of the mark down by 3 pixels, towards the wider part of the triangle.
  if (icon == TD_WARNING_ICON) t.top += 6;
  PlatformDrawText(d.dc, mark, 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The font has to leave the DC before it is deleted.
  PlatformSelectObject(d.dc, oldFont);
  PlatformDeleteObject(font);
}

// The id becomes the modal call's result. Run takes 0 or less for a failure, so a button's id has
// to be positive to be reported.
void Finish(PlatformWindow dialog, LDialogRun* run, int32_t id) {
  PlatformEndDialog(dialog, id);
  (void)run;
}

bool IsOurButton(const LDialogRun& run, int32_t id) {
  for (const LTaskDialogButton& b : run.buttons)
    if (b.id == id) return true;
  return false;
}

// A dialog procedure's return value only says whether it handled the message; the result proper
// goes through DWLP_MSGRESULT.
int64_t Answer(PlatformWindow dialog, int64_t result) {
  PlatformSetWindowLong(dialog, DWLP_MSGRESULT, result);
  return 1;
}

int64_t DialogProc(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Null until WM_INITDIALOG has stored the pointer, so the messages that use it test it first.
  auto* run = reinterpret_cast<LDialogRun*>(PlatformGetWindowLong(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      run = reinterpret_cast<LDialogRun*>(lparam);
      // Stored before Build, whose new controls can send messages back to this procedure.
      PlatformSetWindowLong(dialog, DWLP_USER, lparam);
      Build(dialog, run);
      // The callback is called when the controls already exist, so it can work on them through the
      // dialog handle.
      Notify(run, dialog, TDN_DIALOG_CONSTRUCTED);
      Notify(run, dialog, TDN_CREATED);
      if (run->foreground) PlatformSetActiveWindow(dialog);
      return 0;  // the focus is set
    case WM_ERASEBKGND: {
      if (!run) return 0;
      LRect client;
      PlatformGetClientRect(dialog, &client);
      PlatformDc dc = static_cast<PlatformDc>(wparam);
      PlatformFillRect(dc, {0, 0, client.right, run->footerTop}, SharedBrush(kContentBack));
      PlatformFillRect(dc, {0, run->footerTop, client.right, client.bottom}, SharedBrush(kFooterBack));
      // Without a footer footerTop equals the client's bottom, and there is no line to draw.
      if (run->footerTop < client.bottom)
        PlatformFillRect(dc, {0, run->footerTop, client.right, run->footerTop + 1}, SharedBrush(kFooterLine));
      return Answer(dialog, 1);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      if (!run) return 0;
      auto dc = static_cast<PlatformDc>(wparam);
      auto control = static_cast<PlatformWindow>(lparam);
      LRect r;
      PlatformGetWindowRect(control, &r);
      LPoint p{r.left, r.top};
      PlatformScreenToClient(dialog, &p);
      // The control's place, not its kind, decides: the check box and push buttons in the footer
      // get its background, while radios above it get that of the content.
      const bool inFooter = p.y >= run->footerTop;
      PlatformSetBkColor(dc, inFooter ? kFooterBack : kContentBack);
      const int32_t cid = PlatformGetDlgCtrlID(control);
      PlatformSetTextColor(dc, cid == kInstructionId                                   ? kInstructionColour
                               : cid >= kLinkBaseId && cid < kLinkBaseId + kMaxLinks ? kLinkColour
                                                                                      : 0x000000);
      // The colour messages are an exception among dialog messages: the brush is returned directly
      // instead of through DWLP_MSGRESULT.
      return static_cast<int64_t>(SharedBrush(inFooter ? kFooterBack : kContentBack));
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const LDrawItemStruct*>(lparam);
      if (!run || !d || d->ctlId != static_cast<uint32_t>(kIconId)) return 0;
      DrawIcon(*d, run->config.mainIcon);
      return 1;
    }
    case WM_COMMAND: {
      if (!run) return 0;
      const int32_t id = static_cast<int32_t>(wparam & 0xFFFF);
      const auto from = static_cast<PlatformWindow>(lparam);
      // Turns the control id back into a position and from there into the caller's radio id:
      // 0xF002 is radios[2].
      if (id >= kRadioBaseId && id < kRadioBaseId + static_cast<int32_t>(run->radios.size())) {
        run->radio = run->radios[static_cast<size_t>(id - kRadioBaseId)].id;
        Notify(run, dialog, TDN_RADIO_BUTTON_CLICKED, static_cast<uint64_t>(run->radio));
        return 1;
      }
      if (id >= kLinkBaseId && id < kLinkBaseId + static_cast<int32_t>(run->hyperlinks.size())) {
        // The high word is the notification code. Other codes from a link are taken as handled
        // without calling back.
        if (((wparam >> 16) & 0xFFFF) == STN_CLICKED)
          Notify(run, dialog, TDN_HYPERLINK_CLICKED, 0,
                 reinterpret_cast<int64_t>(run->hyperlinks[static_cast<size_t>(id - kLinkBaseId)].second.c_str()));
        return 1;
      }
      if (id == kVerificationId) {
        // The automatic check box has already changed itself, so its state is read and not toggled
        // here.
        run->verification = PlatformIsDlgButtonChecked(dialog, kVerificationId) == BST_CHECKED ? 1 : 0;
        Notify(run, dialog, TDN_VERIFICATION_CLICKED, static_cast<uint64_t>(run->verification));
        return 1;
      }
      // Requires the message to come from the control with that id, so a bare IDOK or IDCANCEL
      // without a control falls through to the keyboard cases below. A callback that returns
      // something other than 0 keeps the dialog open.
      if (from && IsOurButton(*run, id) && PlatformGetDlgCtrlID(from) == id) {
        if (Notify(run, dialog, TDN_BUTTON_CLICKED, static_cast<uint64_t>(id)) == 0) Finish(dialog, run, id);
        return 1;
      }
      // Esc, the close box, or Enter on no button.
      if (id == IDCANCEL && run->escapeId) {
        if (Notify(run, dialog, TDN_BUTTON_CLICKED, static_cast<uint64_t>(run->escapeId)) == 0)
          Finish(dialog, run, run->escapeId);
      } else if (id == IDOK && !from) {
        const int32_t d = DefaultId(*run);
        if (d && Notify(run, dialog, TDN_BUTTON_CLICKED, static_cast<uint64_t>(d)) == 0) Finish(dialog, run, d);
      }
      return 1;
    }
    case WM_DESTROY:
      // The run is still valid here, because the modal call in Run has not returned yet.
      if (run) Notify(run, dialog, TDN_DESTROYED);
      return 0;
    default:
      return 0;
  }
}

// Writes chosen only on success. Callers start it at 0.
int32_t Run(LDialogRun* run, int32_t* chosen) {
  PlatformRegisterStandardControls();
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  table.exStyle = run->exStyle;
  // Build replaces this size once it has measured the content.
  table.cx = 100;
  table.cy = 40;
  table.caption = run->config.windowTitle ? run->config.windowTitle : u"";
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), run->config.owner, &DialogProc,
                                                  reinterpret_cast<int64_t>(run));
  // The controls use these fonts, so they are deleted only after the dialog has ended.
  if (run->instructionFont) PlatformDeleteObject(run->instructionFont);
  if (run->linkFont) PlatformDeleteObject(run->linkFont);
  if (result <= 0) return kTaskDialogFailed;
  *chosen = static_cast<int32_t>(result);
  return kTaskDialogOk;
}

}  // namespace

int32_t PlatformTaskDialogIndirect(const LTaskDialogConfig* config, int32_t* button, int32_t* radio,
                                   int32_t* verification) {
  // Button and radio are cleared before the checks, so they hold 0 on a failure too; verification
  // is written only on success.
  if (button) *button = 0;
  if (radio) *radio = 0;
  if (!config || config->size != sizeof(LTaskDialogConfig) || config->buttonCount < 0 ||
      (config->buttonCount > 0 && !config->buttons) || config->radioButtonCount < 0 ||
      config->radioButtonCount > kMaxRadios || (config->radioButtonCount > 0 && !config->radioButtons))
    return kTaskDialogInvalidArgument;
  LDialogRun run;
  run.config = *config;
  for (int32_t i = 0; i < config->radioButtonCount; ++i) run.radios.push_back(config->radioButtons[i]);
  if (!run.radios.empty() && !(config->flags & TDF_NO_DEFAULT_RADIO_BUTTON)) {
    // The first radio is chosen unless defaultRadioButton names another. With
    // TDF_NO_DEFAULT_RADIO_BUTTON the result stays 0 until the user picks one.
    run.radio = run.radios.front().id;
    for (const LTaskDialogButton& r : run.radios)
      if (r.id == config->defaultRadioButton) run.radio = r.id;
  }
  const std::u16string content = config->content ? config->content : u"";
  if (config->flags & TDF_ENABLE_HYPERLINKS) SplitLinks(content, &run.shownContent, &run.hyperlinks);
  else run.shownContent = content;
  run.links = (config->flags & (TDF_USE_COMMAND_LINKS | TDF_USE_COMMAND_LINKS_NO_ICON)) != 0;
  // Custom buttons go in first, which Build relies on to tell them from the common ones.
  for (int32_t i = 0; i < config->buttonCount; ++i) run.buttons.push_back(config->buttons[i]);
  for (const LCommon& common : kCommonButtons)
    if (config->commonButtons & common.flag) run.buttons.push_back({common.id, common.text});
  // A dialog without buttons would give the user no button to end it with, so it gets an OK.
  if (run.buttons.empty()) run.buttons.push_back({IDOK, u"OK"});
  // Esc cancels only when cancelling is allowed or a Cancel button exists.
  if ((config->flags & TDF_ALLOW_DIALOG_CANCELLATION) || IsOurButton(run, IDCANCEL)) run.escapeId = IDCANCEL;
  run.verification = (config->flags & TDF_VERIFICATION_FLAG_CHECKED) ? 1 : 0;
  int32_t chosen = 0;
  int32_t result = Run(&run, &chosen);
  if (result != kTaskDialogOk) return result;
  if (button) *button = chosen;
  if (radio) *radio = run.radio;
  if (verification) *verification = run.verification;
  return kTaskDialogOk;
}

// Fills the run directly, without the checks or flags of the task dialog entry, and returns the
// pressed button's id, or 0 if the dialog failed.
int32_t PlatformMessageBox(PlatformWindow owner, const char16_t* text, const char16_t* caption, uint32_t type) {
  LDialogRun run;
  run.config.owner = owner;
  run.config.flags = owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0;
  run.config.windowTitle = caption ? caption : u"Error";
  run.config.content = text ? text : u"";
  run.shownContent = run.config.content;
  const uint32_t icon = type & MB_ICONMASK;
  // A question shows the information icon; without an icon type the text starts at the left
  // margin.
  run.config.mainIcon = icon == MB_ICONERROR     ? TD_ERROR_ICON
                        : icon == MB_ICONWARNING ? TD_WARNING_ICON
                        : icon == MB_ICONINFORMATION || icon == MB_ICONQUESTION ? TD_INFORMATION_ICON
                                                                                : 0;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      run.buttons = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
      break;
    case MB_YESNOCANCEL:
      run.buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
      break;
    case MB_YESNO:
      run.buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
      break;
    case MB_RETRYCANCEL:
      run.buttons = {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
      break;
    default:
      run.buttons = {{IDOK, u"OK"}};
      break;
  }
  // Esc gives Cancel if there is one, and OK when OK is the sole button. Yes and No have no
  // neutral answer, so Esc is ignored there.
  run.escapeId = IsOurButton(run, IDCANCEL) ? IDCANCEL : run.buttons.size() == 1 ? IDOK : 0;
  const size_t defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  // The index is held to the last button: MB_DEFBUTTON3 with just OK and Cancel makes Cancel the
  // default.
  run.config.defaultButton = run.buttons[std::min(defaultIndex, run.buttons.size() - 1)].id;
  // Used twice: as the extended style in Run, and in Build to choose where the window is placed in
  // the stacking order.
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) run.exStyle |= WS_EX_TOPMOST;
  run.foreground = (type & (MB_SETFOREGROUND | MB_SYSTEMMODAL)) != 0;
  int32_t chosen = 0;
  return Run(&run, &chosen) == kTaskDialogOk ? chosen : 0;
}
