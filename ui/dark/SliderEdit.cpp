/*
 * Runs a child dialog that keeps an edit, an up-down and a trackbar showing one value. DialogProc
 * translates the controls' notifications into private commands, and OnCommand passes them to the
 * virtual slider and edit handlers. A handler updates the other controls with the busy byte set,
 * so their echoes are dropped, then notifies the parent once the guard is gone. The range must be
 * set before AttachToPlaceholder, because creating the child runs OnInitDialog, which reads it.
 */
#include "ui/dark/SliderEdit.h"

#include <algorithm>
#include <string>

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/Trackbar.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkTrackbar.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/ControlValues.h"
#include "ui/window/DialogItems.h"
#include "ui/window/StandardControlCreation.h"

namespace {

// Saves the busy byte and sets it; restores it when done, so nested
// updates leave it set until the outermost ends.
class LBusy {
 public:
  explicit LBusy(uint8_t* flag) : flag_(flag), was_(*flag) { *flag = 1; }
  ~LBusy() { *flag_ = was_; }
  LBusy(const LBusy&) = delete;
  LBusy& operator=(const LBusy&) = delete;

 private:
  uint8_t* flag_;
  // 0 in the outermost guard and 1 in a nested one, so only the outermost reopens OnCommand.
  uint8_t was_;
};

// The trackbar's position of a value; an empty range gives the minimum's.
int32_t Position(double value, double minimum, double maximum, bool round) {
  if (maximum == minimum) return 0;
  // In a range of 0 to 32 the value 5 is at 15.625: 16 when rounding, 15 when not.
  const double p = (value - minimum) / (maximum - minimum) * 100.0 + (round ? 0.5 : 0.0);
  // Values far outside the range would overflow the conversion to int32_t.
  return static_cast<int32_t>(std::clamp(p, -1.0e9, 1.0e9));
}

// DS_CONTROL lets the parent's keyboard navigation reach the controls inside the child.
const LDialogTable kChildTable = {0, WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, 0, 0, 10, 10, u"", 0, nullptr, 0};

}  // namespace

LSliderEdit::~LSliderEdit() {
  DestroyBalloonTip(&balloon);
  if (hwnd) PlatformDestroyWindow(hwnd);
}

PlatformWindow LSliderEdit::Item(int32_t id) const { return hwnd ? PlatformGetDlgItem(hwnd, id) : 0; }

bool LSliderEdit::AttachToPlaceholder(LWindowBase* parent, int32_t controlId) {
  if (!parent || !parent->hwnd) return false;
  commandId = controlId;
  // Done before the child exists, so its controls are created in the right look.
  if (!parent->darkTheme) DisableDarkTheme();
  LRect place;
  bool found = false;
  if (PlatformWindow placeholder = PlatformGetDlgItem(parent->hwnd, controlId)) {
    PlatformGetWindowRect(placeholder, &place);
    // Child windows are placed in the parent's client coordinates: a placeholder at screen (300,
    // 200) with the client origin at (250, 150) goes to (50, 50). The size carries over.
    LPoint tl{place.left, place.top};
    PlatformScreenToClient(parent->hwnd, &tl);
    place = {tl.x, tl.y, tl.x + place.Width(), tl.y + place.Height()};
    PlatformDestroyWindow(placeholder);
    found = true;
  }
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(kChildTable);
  // The cast to LWindowBase* comes first because the parameter is a bare integer and the pointer
  // is read back as that base. WM_INITDIALOG is handled inside this call.
  PlatformWindow made = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), parent->hwnd, &WindowDialogProc,
                                                          reinterpret_cast<int64_t>(static_cast<LWindowBase*>(this)));
  if (!made) return false;
  // The child answers to the placeholder's id from here on, so the parent can look it up as
  // before.
  PlatformSetWindowLong(made, GWLP_ID, controlId);
  // Without a placeholder the child keeps its template position, and the call still succeeds. The
  // resize sends WM_SIZE, which lays the controls out again.
  if (found)
    PlatformSetWindowPos(made, 0, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER | SWP_NOCOPYBITS);
  return true;
}

// The edit's id is the up-down's plus one, which LNumberEdit::Attach relies on.
void LSliderEdit::CreateFieldControls(uint32_t editExtraStyle) {
  CreateDialogControl(this, kSliderEditId, kEditClassName, u"",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | editExtraStyle, WS_EX_CLIENTEDGE);
  // UDS_SETBUDDYINT makes the up-down write its position into the edit. UDS_NOTHOUSANDS keeps
  // separators out of that text; IsTextValid would refuse "1,000".
  CreateDialogControl(this, kSliderUpDownId, kUpDownClassName, u"",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS |
                          UDS_NOTHOUSANDS | UDS_HOTTRACK,
                      0);
}

void LSliderEdit::OnInitDialog() {
  // Making the controls writes the field: no notice of that to the parent.
  LBusy hold(&busy);
  CreateFieldControls(0);
  // About 32 clicks cross the range: 0 to 100 steps by 3, while 0 to 10 would give 0 and is raised
  // to 1.
  InitSpinControl(this, kSliderUpDownId, minimum, maximum, std::max(1, (maximum - minimum) / 32));
  if (PlatformWindow bar = CreateTrackbar(this, kSliderTrackbarId)) {
    // The high word is the maximum and the low word the minimum, so this is 0 to 100.
    PlatformSendMessage(bar, TBM_SETRANGE, 1, 100 << 16);
    PlatformSendMessage(bar, TBM_SETTICFREQ, 50, 0);
  }
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  Layout(0, 0, client.Width(), client.Height());
}

void LSliderEdit::OnDestroy() {
  DestroyBalloonTip(&balloon);
  LWindow::OnDestroy();
}

void LSliderEdit::OnHelp() {
  if (PlatformWindow parent = hwnd ? PlatformGetParent(hwnd) : 0) PlatformSendMessage(parent, WM_COMMAND, IDHELP, 0);
}

int32_t LSliderEdit::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_SIZE) Layout(0, 0, static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF));
  // The original message still goes on to the base class; OnCommand has no branch for the edit's
  // own id.
  if (message == WM_COMMAND && (wparam & 0xFFFF) == kSliderEditId) {
    // The edit's notifications become the field's own commands.
    const auto code = static_cast<uint32_t>(wparam >> 16);
    if (code == EN_CHANGE) OnCommand(kSliderEditChangedCommand, 0);
    if (code == EN_KILLFOCUS) OnCommand(kSliderEditLeftCommand, 0);
  }
  // WM_HSCROLL names its control in lparam, so only this trackbar's moves count.
  if (message == WM_HSCROLL && lparam && static_cast<PlatformWindow>(lparam) == Item(kSliderTrackbarId)) {
    const int32_t r = LWindow::DialogProc(message, wparam, lparam);
    OnCommand(kSliderMovedCommand, 0);
    return r;
  }
  return LWindow::DialogProc(message, wparam, lparam);
}

void LSliderEdit::OnCommand(uint16_t id, uint32_t) {
  // Writing to the edit or the up-down raises EN_CHANGE again; without this test an update would
  // loop back and notify the parent.
  if (busy) return;
  if (id == kSliderMovedCommand) OnSlider();
  else if (id == kSliderEditChangedCommand) OnEditChange();
  else if (id == kSliderEditLeftCommand) OnEditKillFocus();
}

void LSliderEdit::Layout(int32_t, int32_t, int32_t width, int32_t height) {
  if (!hwnd) return;
  // Sizes in dialog units, so the edit and up-down follow the dialog font. With 77 and 24 pixels
  // for them in a width of 300, the trackbar starts at 101 and is 199 wide.
  LRect units{0, 0, 44, 12};
  PlatformMapDialogRect(hwnd, &units);
  LRect upDown{0, 0, 14, 0};
  PlatformMapDialogRect(hwnd, &upDown);
  const int32_t ew = units.right, eh = units.bottom, uw = upDown.right;
  if (PlatformWindow e = Item(kSliderEditId)) PlatformMoveWindow(e, 0, (height - eh) / 2, ew, eh, true);
  if (PlatformWindow u = Item(kSliderUpDownId)) PlatformMoveWindow(u, ew, (height - eh) / 2, uw, eh, true);
  if (PlatformWindow t = Item(kSliderTrackbarId)) PlatformMoveWindow(t, ew + uw, 1, std::max(0, width - ew - uw), height, true);
}

// Carries only the id, with notification code 0; the parent has to ask for the value.
void LSliderEdit::NotifyParent() const {
  if (PlatformWindow parent = hwnd ? PlatformGetParent(hwnd) : 0)
    PlatformSendMessage(parent, WM_COMMAND, static_cast<uint64_t>(commandId & 0xFFFF), 0);
}

// With UDS_SETBUDDYINT the up-down takes its position from the edit's text when asked, so typed
// numbers are seen here without parsing them.
int32_t LSliderEdit::GetValue() const {
  return static_cast<int32_t>(PlatformSendMessage(Item(kSliderUpDownId), UDM_GETPOS32, 0, 0));
}

void LSliderEdit::SetSliderFromValue(int32_t value) {
  PlatformSendMessage(Item(kSliderTrackbarId), TBM_SETPOS, 1, Position(value, minimum, maximum, true));
}

// Silent towards the parent: the text change this causes meets the busy byte.
void LSliderEdit::SetValue(int32_t value) {
  LBusy hold(&busy);
  SetSliderFromValue(value);
  PlatformSendMessage(Item(kSliderUpDownId), UDM_SETPOS32, 0, value);
}

void LSliderEdit::SetValueAndNotify(int32_t value) {
  SetValue(value);
  NotifyParent();
}

bool LSliderEdit::IsTextValid() const {
  char16_t text[261] = {};
  PlatformGetWindowText(Item(kSliderEditId), text, 261);
  const char16_t* p = text;
  // A minus sign is accepted only when the range has negative values; otherwise the digit test
  // below refuses it.
  if (*p == u'-' && minimum < 0) ++p;
  if (!*p) return false;
  for (; *p; ++p)
    if (*p < u'0' || *p > u'9') return false;
  int64_t value = 0;
  // Stops once the value reaches ten billion, already beyond any int32_t bound, so long digit
  // strings cannot overflow the sum.
  for (p = text[0] == u'-' ? text + 1 : text; *p && value < 10000000000LL; ++p) value = value * 10 + (*p - u'0');
  if (text[0] == u'-') value = -value;
  return value >= minimum && value <= maximum;
}

void LSliderEdit::OnSlider() {
  const double at = static_cast<double>(PlatformSendMessage(Item(kSliderTrackbarId), TBM_GETPOS, 0, 0)) * 0.01;
  // Truncates: in a range of 0 to 255, position 50 gives 127.5 and so 127. The trackbar is not set
  // again, which leaves the thumb where the user put it.
  const auto value = static_cast<int32_t>((maximum - minimum) * at + minimum);
  {
    LBusy hold(&busy);
    PlatformSendMessage(Item(kSliderUpDownId), UDM_SETPOS32, 0, value);
  }
  NotifyParent();
}

// Invalid text also moves the slider and notifies the parent, which can call IsTextValid to tell
// the cases apart.
void LSliderEdit::OnEditChange() {
  if (IsTextValid()) {
    DestroyBalloonTip(&balloon);
  } else {
    char16_t text[128];
    LFixedStringW target(text, 128);
    FormatString(&target, u"Please enter values from %d to %d.", FormatArgs(minimum, maximum).data());
    target.Terminate();
    // Moving the focus this way selects the whole text; the EM_SETSEL below drops the selection so
    // that the next key does not replace what was typed.
    PlatformSendMessage(hwnd, WM_NEXTDLGCTL, static_cast<uint64_t>(Item(kSliderEditId)), 1);
    CreateBalloonTip(hwnd, &balloon, kSliderEditId, text, TTI_WARNING, u"Invalid Value Entered");
    PlatformSendMessage(Item(kSliderEditId), EM_SETSEL, static_cast<uint64_t>(-1), -1);
    PlatformSendMessage(Item(kSliderEditId), EM_SCROLLCARET, 0, 0);
  }
  {
    LBusy hold(&busy);
    SetSliderFromValue(GetValue());
  }
  NotifyParent();
}

void LSliderEdit::OnEditKillFocus() {
  LBusy hold(&busy);
  // Looks like a no-op, but setting the position makes the up-down rewrite the edit, so text such
  // as "007" becomes "7".
  PlatformSendMessage(Item(kSliderUpDownId), UDM_SETPOS32, 0, GetValue());
}

// Truncates where the integer field rounds: 0.999 in a range of 0 to 1 gives 99, and only the
// maximum gives 100.
int32_t LSliderNumberEdit::TrackbarPosition(double value) const {
  return Position(value, realMinimum, realMaximum, false);
}

// Hides the integer version, which is not virtual: a call through an LSliderEdit pointer gets the
// up-down's position instead.
double LSliderNumberEdit::GetValue() const {
  if (!field.edit) return realMinimum;
  return field.GetValue();
}

// The text is written unclamped, while a later GetValue returns it clamped to the range.
void LSliderNumberEdit::SetValue(double value) {
  LBusy hold(&busy);
  if (field.edit) field.SetValue(value);
  PlatformSendMessage(Item(kSliderTrackbarId), TBM_SETPOS, 1, TrackbarPosition(value));
}

// Tests the form only, not the range.
bool LSliderNumberEdit::IsTextValid() const { return field.edit && field.IsValidText(); }

// Replaces the base version without calling it. The field gets no owner here; typed and stepped
// changes arrive as the edit's EN_CHANGE, through DialogProc.
void LSliderNumberEdit::OnInitDialog() {
  LBusy outer(&busy);
  CreateFieldControls(ES_NUMBER | ES_AUTOHSCROLL);
  field.minimum = realMinimum;
  field.maximum = realMaximum;
  // One thirty-second of the range per click.
  field.step = (realMaximum - realMinimum) * 0.03125;
  // Without useDecimals the field shows whole numbers; with it, a decimals of 0 stands for 3.
  field.decimals = useDecimals ? (decimals ? decimals : 3) : 0;
  field.Attach(this, kSliderUpDownId);
  {
    LBusy hold(&busy);
    field.Step(0);
  }
  if (PlatformWindow bar = CreateTrackbar(this, kSliderTrackbarId)) {
    PlatformSendMessage(bar, TBM_SETRANGE, 1, 100 << 16);
    PlatformSendMessage(bar, TBM_SETTICFREQ, 50, 0);
  }
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  Layout(0, 0, client.Width(), client.Height());
}

void LSliderNumberEdit::OnSlider() {
  const double at = static_cast<double>(PlatformSendMessage(Item(kSliderTrackbarId), TBM_GETPOS, 0, 0)) * 0.01;
  const double value = (realMaximum - realMinimum) * at + realMinimum;
  {
    LBusy hold(&busy);
    // The field rounds to its decimals, so the value the parent reads back is the displayed one,
    // not the exact slider fraction.
    field.SetValue(value);
  }
  NotifyParent();
}

void LSliderNumberEdit::OnEditChange() {
  // Text with a bad character still yields its leading number, so "12x" moves the slider as 12
  // would.
  const double value = GetValue();
  if (!IsTextValid()) {
    PlatformSendMessage(hwnd, WM_NEXTDLGCTL, static_cast<uint64_t>(Item(kSliderEditId)), 1);
    CreateBalloonTip(hwnd, &balloon, kSliderEditId, u"You can only type a number here.", TTI_WARNING,
                     u"Unacceptable Character");
  }
  {
    LBusy hold(&busy);
    PlatformSendMessage(Item(kSliderTrackbarId), TBM_SETPOS, 1, TrackbarPosition(value));
  }
  NotifyParent();
}

void LSliderNumberEdit::OnEditKillFocus() {
  LBusy hold(&busy);
  // Replaces the typed text by its clamped, formatted form: "5" in a range of 0 to 1 with 2
  // decimals becomes "1.00". GetValue was clamped already, so the parent is not told again.
  field.SetValue(GetValue());
}
