/*
 * Keeps the rows of one menu and turns pointer, key and timer input into a highlighted row and a
 * choice. SetItems builds the rows from the model and LayoutRows gives them rectangles, on which
 * hit testing, painting and the reported height depend. The hot, pending and openRow pointers aim
 * into the row vector, so they are valid until the rows are rebuilt. A choice is stored in pending
 * before the parent is notified, because the pop-up then reads it back with a request.
 */
#include "ui/element/ElementMenuList.h"

#include <algorithm>
#include <cstring>

#include "ui/element/LabelElement.h"
#include "ui/element/Panel.h"

void LMenuHoverTimer::OnTimer(uint64_t timerId) { list->OnTimer(timerId); }

float MenuWidthFor(float widestTextAndKey, int32_t margin4, int32_t margin8, int32_t margin2) {
  // Margins of 28, 56 and 14 pixels around 150 pixels of text give a width of 248.
  return static_cast<float>(margin4 + margin8 + margin2) + widestTextAndKey;
}

LElementMenuList::LElementMenuList(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {}

void LElementMenuList::Init() {
  LTextElement::Init();
  background = 0x303030;
  hoverBackground = 0x4B4B4B;
  border = 0x4B4B4B;
  textColour = 0xFFFFFF;
}

// Just drops the flag; a tick that still arrives is ignored by OnTimer.
void LElementMenuList::StopTimer() { timerArmed = false; }

void LElementMenuList::Teardown() {
  StopTimer();
  hot = pending = openRow = nullptr;
  keyboardMode = false;
}

void LElementMenuList::SetItems(LElementMenu* menu) {
  StopTimer();
  // These point into rows and would dangle once the vector is cleared. The rows in turn borrow the
  // model's entries, so the model must outlive its use here.
  hot = pending = openRow = nullptr;
  listPressed = false;
  model = menu;
  rows.clear();
  if (!menu) return;
  for (auto& entry : menu->entries) rows.push_back(LMenuRow{entry.get(), {}});
}

float LElementMenuList::MeasureWidth() {
  if (rows.empty()) return 0;
  float widest = 0;
  // Text and shortcut are added per row before comparing, so a long text in one row and a long
  // shortcut in another do not add up. Separators and nested menu titles do not count.
  for (const LMenuRow& row : rows) {
    if (row.entry->kind != kMenuEntryCommand) continue;
    float width = row.entry->text[0] ? static_cast<float>(MeasureTextWidthIn(font, row.entry->text)) : 0;
    if (row.entry->keyText[0]) width += static_cast<float>(MeasureTextWidthIn(font, row.entry->keyText));
    widest = std::max(widest, width);
  }
  return MenuWidthFor(widest, CharsToPixelsX(4.0f), CharsToPixelsX(8.0f), CharsToPixelsX(2.0f));
}

void LElementMenuList::LayoutRows() {
  const float width = MeasureWidth();
  float y = 0;
  // Stacks the rows without gaps. With 32 pixel items and an 8 pixel separator, item, separator,
  // item start at 0, 32 and 40 and end at 72, which is the height the size request reports.
  for (LMenuRow& row : rows) {
    const float h = static_cast<float>(row.entry->kind == kMenuEntrySeparator ? LinesToPixelsY(0.5f)
                                                                              : LinesToPixelsY(2.0f));
    row.rect = {0, y, width, y + h};
    y += h;
  }
}

LMenuRow* LElementMenuList::RowAt(float x, float y) {
  // Edges count as inside and the first match wins, so a point on the border of two rows belongs
  // to the upper one.
  for (LMenuRow& row : rows)
    if (x >= row.rect.left && x <= row.rect.right && y >= row.rect.top && y <= row.rect.bottom) return &row;
  return nullptr;
}

void LElementMenuList::SetHotRow(LMenuRow* row) {
  if (row == hot) return;
  if (hot) {
    LFloatRect old = hot->rect;
    Invalidate(old);
  }
  if (row) {
    LFloatRect now = row->rect;
    Invalidate(now);
  }
  hot = row;
}

void LElementMenuList::HotRowByKeyboard(LMenuRow* row) {
  // Keyboard mode keeps the highlight when the pointer leaves the list, and dropping the timer
  // stops an earlier hover from opening or closing a nested menu.
  keyboardMode = true;
  StopTimer();
  SetHotRow(row);
}

// A command reports code 0 whatever the caller passes; a nested menu passes on how it was opened.
// Separators match neither branch and do nothing. openRow remembers the row so that Left can
// return to it.
void LElementMenuList::Activate(LMenuRow* row, int32_t how) {
  if (!row || !row->entry->enabled) return;
  if (row->entry->kind == kMenuEntryCommand) {
    openRow = pending = row;
    NotifyParent(0);
  } else if (row->entry->kind == kMenuEntryNested) {
    openRow = pending = row;
    NotifyParent(how);
  }
}

void LElementMenuList::OnButtonUp(float x, float y) {
  listPressed = false;
  keyboardMode = false;
  SetHotRow(RowAt(x, y));
  if (hot) Activate(hot, 1);
}

bool LElementMenuList::OnKey(uint32_t key) {
  const int32_t count = static_cast<int32_t>(rows.size());
  switch (key) {
    case 38:
    case 40: {
      const int32_t step = key == 40 ? 1 : -1;
      // Without a hot row, Down starts before the first row and Up after the last. With a
      // separator at index 1 of three, Down from 0 lands on 2, and another Down leaves the
      // highlight there.
      int32_t index = hot ? static_cast<int32_t>(hot - rows.data()) : (key == 40 ? -1 : count);
      for (int32_t i = index + step; i >= 0 && i < count; i += step) {
        if (rows[i].entry->kind == kMenuEntrySeparator) continue;
        HotRowByKeyboard(&rows[i]);
        break;
      }
      return true;
    }
    case 37:
      // Without a row opened earlier the key is refused, which lets the pop-up above close this
      // one.
      if (openRow && openRow->entry->kind != kMenuEntrySeparator && openRow->entry->enabled) {
        HotRowByKeyboard(openRow);
        return true;
      }
      return false;
    case 39:
      if (!hot) return false;
      // Right on a command is consumed without choosing it; on a nested menu it acts like Enter.
      if (hot->entry->kind != kMenuEntryNested) return true;
      [[fallthrough]];
    case 13:
      if (!hot) return false;
      HotRowByKeyboard(hot);
      Activate(hot, 2);
      return true;
    default:
      return false;
  }
}

void LElementMenuList::OnTimer(uint64_t timerId) {
  if (timerId != kMenuHoverTimer || !timerArmed) return;
  timerArmed = false;
  if (keyboardMode || !hot) return;
  // Resting on a command clears pending, so the pop-up closes an open nested menu and finds no new
  // one to open.
  pending = hot->entry->kind == kMenuEntryNested ? hot : nullptr;
  NotifyParent(1);
}

int32_t LElementMenuList::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x0C000401:
      if (pending && pending->entry->kind == kMenuEntryCommand) {
        if (request.value) *reinterpret_cast<int32_t*>(request.value) = pending->entry->command;
        return 1;
      }
      return 0;
    case 0x10000101: {
      if (request.size != 16 || !request.value) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      // The height comes from the last row's rectangle, so LayoutRows must have run.
      LFloatRect size{0, 0, rows.empty() ? 0 : MeasureWidth(), rows.empty() ? 0 : rows.back().rect.bottom};
      std::memcpy(reinterpret_cast<void*>(request.value), &size, sizeof size);
      return 1;
    }
    case 0x10000402:
      if (request.size != 8 || !request.value) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      *reinterpret_cast<LMenuRow**>(request.value) = pending;
      return 1;
    case 0x12000401:
      if (request.size != 36) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      // The block starts with the model pointer, the one part read here. Layout follows at once
      // because fresh rows have empty rectangles.
      SetItems(*reinterpret_cast<LElementMenu**>(request.value));
      LayoutRows();
      return 1;
    case kReqCanTakeFocus:
    case kReqWantsEnter:
    case kReqWantsArrows:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = 1;
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LElementMenuList::HandleEvent(LElementEvent& event) {
  int32_t x = 0, y = 0;
  switch (event.code) {
    case kEvLeftDown:
      listPressed = true;
      return 1;
    case kEvLeftUp:
      ReadEventPoint(event, &x, &y);
      OnButtonUp(static_cast<float>(x), static_cast<float>(y));
      return 1;
    case kEvLeftDouble:
      NotifyParent();
      return 1;
    case kEvRightDown:
    case kEvRightUp:
      return 1;
    case kEvPointerMove: {
      ReadEventPoint(event, &x, &y);
      LMenuRow* row = RowAt(static_cast<float>(x), static_cast<float>(y));
      // Moves within the same row do not restart the delay. The first move after keyboard use
      // hands control back to the pointer even on the same row.
      if (row != hot || keyboardMode) {
        keyboardMode = false;
        SetHotRow(row);
        if (row) {
          timerArmed = true;
          timer.Start(kMenuHoverTimer, kMenuHoverDelayMs);
        }
      }
      return 1;
    }
    case kEvKeyDown:
    case kEvKeyPress:
      return OnKey(static_cast<uint32_t>(event.value) & 0xFFFF) ? 1 : 0;
    case kEvPointerLeave:
      if (!keyboardMode) SetHotRow(nullptr);
      listPressed = false;
      return 1;
    default:
      return 0;
  }
}

void LElementMenuList::PaintRow(LDrawContext& context, const LMenuRow& row) {
  const LFloatRect r{rect.left + row.rect.left, rect.top + row.rect.top, rect.left + row.rect.right,
                     rect.top + row.rect.bottom};
  // Compares addresses, so the argument must be the element inside rows, not a copy.
  const bool isHot = &row == hot;
  if (!noBackground || isHot)
    context.FillRectangle(isHot && row.entry->kind != kMenuEntrySeparator ? hoverBackground : background, r.left, r.top,
                          r.right - r.left, r.bottom - r.top);
  if (row.entry->kind == kMenuEntrySeparator) {
    const float inset = static_cast<float>(CharsToPixelsX(1.5f));
    const float y = (r.top + r.bottom) / 2;
    context.DrawLineColour(border, r.left + inset, y, r.right - inset, y, 1);
    return;
  }
  const LFloatRect box{r.left + static_cast<float>(CharsToPixelsX(4.0f)), r.top,
                       r.right - static_cast<float>(CharsToPixelsX(2.0f)), r.bottom};
  context.SetFontSpec(font);
  LTextFormat rowFormat;
  rowFormat.horizontal = 0;
  rowFormat.vertical = 1;
  rowFormat.trimming = 3;
  rowFormat.clip = true;
  const LSolidBrush brush(RowTextColour(row));
  context.DrawString(row.entry->text, box, rowFormat, brush);
  rowFormat.horizontal = 2;
  // Drawn into the same box as the text; a nested menu shows an arrow where a command shows its
  // shortcut.
  if (row.entry->kind == kMenuEntryNested) context.DrawString(u"\u276F", box, rowFormat, brush);
  else if (row.entry->keyText[0]) context.DrawString(row.entry->keyText, box, rowFormat, brush);
}

void LElementMenuList::Paint(LDrawContext& context) {
  if (!noBackground) context.FillRectangle(background, rect.left, rect.top, Width(), Height());
  for (const LMenuRow& row : rows) PaintRow(context, row);
  context.FrameRectangleWith(LSolidBrush(border), rect.left, rect.top, Width() - 1, Height() - 1);
}
