/*
 * Turns a plain edit and its up-down into a decimal number field whose value lives only in the
 * edit's text. Attach binds the record to the edit and registers the handlers on the parent
 * window. An up-down click arrives as UDN_DELTAPOS, goes through Step and is written back as text;
 * the resulting EN_CHANGE reaches the owner by the change handler. Step also tells the owner
 * itself, so one click can report twice. Enter is reported from both the key handler and the
 * subclass procedure.
 */
#include "ui/dark/NumericEdit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/CFormat.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kControlPointerProp = u"ControlPointer";
constexpr double kZero = 2.220446049250313e-16;  // 2^-52

// Null before Attach has set the property and after WM_DESTROY has removed it, so callers test the
// result.
LNumberEdit* RecordOf(PlatformWindow edit) {
  return reinterpret_cast<LNumberEdit*>(PlatformGetProp(edit, kControlPointerProp));
}

// Room for 260 characters and the terminator; a missing edit reads as empty text of length 0.
int32_t EditText(PlatformWindow edit, char16_t (&text)[261]) {
  text[0] = 0;
  return edit ? PlatformGetWindowText(edit, text, 261) : 0;
}

}  // namespace

// Checks form only: "-1.5" passes, while "1.2.3", "+5" and "1e3" fail.
bool IsNumberFieldText(const char16_t* text) {
  if (!text || !*text) return false;
  const char16_t* p = text;
  if (*p == u'-') ++p;
  int points = 0;
  for (; *p; ++p) {
    if (*p == u'.') {
      if (++points > 1) return false;
    } else if (*p < u'0' || *p > u'9') {
      return false;
    }
  }
  return true;
}

double LeadingNumber(const char16_t* text) {
  std::string narrow;
  for (const char16_t* p = text; p && *p && narrow.size() < 260; ++p) {
    // Only what a decimal number can hold matters; the rest ends it.
    narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : '\x01');
  }
  const char* start = narrow.c_str();
  while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r' || *start == '\f' || *start == '\v')
    ++start;
  // Decimal numbers only: no hexadecimal, infinities or NaN.
  const char* q = start;
  if (*q == '+' || *q == '-') ++q;
  // A digit must follow the sign, or a point with a digit after it. "-.5" goes on, "inf" gives 0,
  // and "0x10" is later cut at the x and reads as 0.
  if (!((*q >= '0' && *q <= '9') || (*q == '.' && q[1] >= '0' && q[1] <= '9'))) return 0.0;
  std::string digits(start);
  size_t end = static_cast<size_t>(q - start);
  // Takes the longest run that could belong to a number, with a sign only right after an exponent
  // letter: "12.5e+3abc" is cut to "12.5e+3". A second point may slip in, but the parser stops
  // there.
  while (end < digits.size() && ((digits[end] >= '0' && digits[end] <= '9') || digits[end] == '.' ||
                                 digits[end] == 'e' || digits[end] == 'E' ||
                                 ((digits[end] == '+' || digits[end] == '-') && end > 0 &&
                                  (digits[end - 1] == 'e' || digits[end - 1] == 'E'))))
    ++end;
  digits.resize(end);
  char* stop = nullptr;
  const double v = PlatformParseDoubleC(digits.c_str(), &stop);
  // A number too large for a double, such as "1e999", counts as 0.
  return std::isfinite(v) ? v : 0.0;
}

int32_t LNumberEdit::FormatValue(double value, char16_t* text) const {
  // Handled apart so that a tiny negative leftover of arithmetic does not print with a minus sign.
  if (std::fabs(value) <= kZero) {
    // The zero form: as many zeros as decimals, up to 255, in 260.
    int32_t n = 0;
    text[n++] = u'0';
    if (decimals) {
      text[n++] = u'.';
      for (int32_t i = 0; i < decimals; ++i) text[n++] = u'0';
    }
    text[n] = 0;
    return n;
  }
  // Formats in two passes: 3 decimals first make the format "%.3f", which then turns 1.5 into
  // "1.500".
  char16_t format[16] = {};
  LFixedStringW f(format, 16);
  FormatString(&f, u"%%.%uf", FormatArgs(static_cast<uint32_t>(decimals)).data());
  f.Terminate();
  LFixedStringW target(text, 260);
  FormatString(&target, format, FormatArgs(value).data());
  target.Terminate();
  return static_cast<int32_t>(target.length);
}

// The edit's id must be the up-down's plus one. Handlers and window data keep the record's
// address, so it must not move afterwards. Without a window nothing is changed; without an edit
// the later calls fall back to their unattached results.
void LNumberEdit::Attach(LWindowBase* owningWindow, int32_t upDownId) {
  if (!owningWindow || !owningWindow->hwnd) return;
  window = owningWindow;
  controlId = upDownId;
  edit = PlatformGetDlgItem(window->hwnd, upDownId + 1);
  PlatformWindow upDown = PlatformGetDlgItem(window->hwnd, upDownId);
  // An up-down with UDS_AUTOBUDDY finds its edit by itself; others are paired by hand.
  if (upDown && !(PlatformGetWindowLong(upDown, GWL_STYLE) & UDS_AUTOBUDDY))
    PlatformSendMessage(upDown, UDM_SETBUDDY, static_cast<uint64_t>(edit), 0);
  if (!edit) return;
  // ES_NUMBER would refuse the point and the minus sign at the keyboard.
  PlatformSetWindowLong(edit, GWL_STYLE, PlatformGetWindowLong(edit, GWL_STYLE) & ~int64_t{ES_NUMBER});
  PlatformSetWindowLong(edit, GWLP_USERDATA, reinterpret_cast<int64_t>(this));
  window->AddMessageHandler(WM_NOTIFY, &NumberEditDeltaHandler, static_cast<uint64_t>(upDownId), 0, 0);
  SubclassControl(edit, &NumberEditProc);
  PlatformSetProp(edit, kControlPointerProp, reinterpret_cast<int64_t>(this));
  window->AddMessageHandler(WM_KEYUP, &NumberEditKeyHandler, reinterpret_cast<uint64_t>(this), 0, 0);
  window->AddMessageHandler(WM_COMMAND, &NumberEditChangeHandler, static_cast<uint64_t>(upDownId + 1),
                            static_cast<uint64_t>(upDownId), EN_CHANGE);
  DarkThemeUpDown(window, upDownId);
}

double LNumberEdit::GetValue() const {
  if (!controlId || !edit) return minimum;
  char16_t text[261];
  EditText(edit, text);
  // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it. Empty text
  // reads as 0 and then becomes the minimum when that is positive.
  return std::clamp(LeadingNumber(text), minimum, std::max(minimum, maximum));
}

void LNumberEdit::SetValue(double value) const {
  if (!edit) return;
  char16_t text[260];
  FormatValue(value, text);
  PlatformSetWindowText(edit, text);
}

bool LNumberEdit::IsValidText() const {
  char16_t text[261];
  EditText(edit, text);
  return IsNumberFieldText(text);
}

bool LNumberEdit::IsValueInRange() const {
  if (!controlId || !edit) return false;
  char16_t text[261];
  EditText(edit, text);
  // "-", "." and "-." pass the form check but hold no digit, so they are refused here. The
  // comparison is unclamped: with a maximum of 3600, "5000" fails although GetValue gives 3600.
  const char16_t* p = text[0] == u'-' ? text + 1 : text;
  if (!IsNumberFieldText(text) || !*p || (p[0] == u'.' && !p[1])) return false;
  const double v = LeadingNumber(text);
  return v >= minimum && v <= maximum;
}

// An up-down with its default range reports a negative delta for the up arrow, hence the
// subtraction: "1.000" with delta -1 and step 0.1 becomes 1.1. A delta of 0 just pulls the text
// into the range and leaves empty text empty.
void LNumberEdit::Step(int32_t delta) {
  if (!edit) return;
  char16_t text[261];
  const int32_t length = EditText(edit, text);
  const double v = LeadingNumber(text);
  double next = v - delta * step;
  if (length == 0) {
    if (delta == 0) return;
    next = -delta * step;
  }
  if (next <= minimum) next = minimum;
  else if (next >= maximum) next = maximum;
  // Empty text is exempt: with a minimum of 0 and delta 1 the result equals the 0 read from it,
  // yet the number still has to be written.
  if (length != 0 && std::fabs(v - next) <= kZero) return;
  SetValue(next);
  if (owner) owner->OnValueChanged();
}

int64_t NumberEditDeltaHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* n = reinterpret_cast<LNotifyUpDown*>(args->lparam);
  if (!window || !window->hwnd || !n || n->header.code != UDN_DELTAPOS || n->header.id != data->key) return 0;
  PlatformWindow edit = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key) + 1);
  auto* record = edit ? reinterpret_cast<LNumberEdit*>(PlatformGetWindowLong(edit, GWLP_USERDATA)) : nullptr;
  if (!record) return 0;
  record->Step(n->delta);
  // A dialog procedure returns its answer through DWLP_MSGRESULT; 1 refuses the up-down's own
  // position change, so the edit's text stays the one value.
  PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, 1);
  return 1;
}

int64_t NumberEditChangeHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto code = static_cast<uint32_t>(args->wparam >> 16);
  const auto sender = static_cast<uint64_t>(args->wparam & 0xFFFF);
  // Attach registers the edit's id as key and the up-down's as value, so the pair must differ by
  // one, and the sender must be that edit.
  if (code != EN_CHANGE || data->extra != EN_CHANGE || data->key != data->value + 1 || sender != data->key) return 0;
  if (!window || !window->hwnd) return 0;
  PlatformWindow edit = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  LNumberEdit* record = edit ? RecordOf(edit) : nullptr;
  if (record && record->owner) record->owner->OnValueChanged();
  return 0;
}

int64_t NumberEditKeyHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* record = reinterpret_cast<LNumberEdit*>(data->key);
  if (args->wparam == VK_RETURN && record && record->owner) record->owner->OnEnter();
  return 0;
}

int64_t NumberEditProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LNumberEdit* record = RecordOf(w);
  switch (message) {
    case WM_GETDLGCODE: {
      auto* m = reinterpret_cast<LWindowMessage*>(lparam);
      // The dialog manager takes Enter for the default button before the edit gets the key, but
      // first asks the edit with this message. The kept procedure still gives the answer.
      if (m && m->message == WM_KEYDOWN && m->wparam == VK_RETURN && record && record->owner) record->owner->OnEnter();
      break;
    }
    case WM_DESTROY: {
      // The kept procedure gets the message before the subclass is undone; removing the property
      // then ends the link to the record.
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      UnsubclassControl(w);
      PlatformRemoveProp(w, kControlPointerProp);
      return r;
    }
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}
