/*
 * Draws and switches round options and keeps a group's records in step with its option children. A
 * click checks the option itself and then notifies the group, which reads the option's state back,
 * unchecks the others and passes the choice on to its own parent. A choice made by request goes
 * through SelectById instead, which sets records and children without that notification. Options
 * enter a group as packed blocks, and each added one triggers a new layout.
 */
#include "ui/element/OptionElement.h"

#include <cstring>

#include "ui/element/ElementCreation.h"

LOptionElement::LOptionElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {
  format.wrap = 1;
}

void LOptionElement::Paint(LDrawContext& context) {
  const float r = static_cast<float>(LinesToPixelsY(0.6f));
  const float gap = static_cast<float>(CharsToPixelsX(1.5f));
  const float inset = static_cast<float>(LinesToPixelsY(0.25f));
  context.SetFontSpec(font);
  const float cx = rect.left + r, cy = rect.top + inset + r;
  const float h = caption[0] ? static_cast<float>(context.MeasureTextHeight(caption, 1e6f) / 2) : Height() / 2;
  if (checked) {
    // The dot covers 60 percent of the radius and the ring is drawn one pixel inside it: with r at
    // 10 the dot's radius is 6 and the ring's is 9.
    const float dot = 0.6f * r;
    context.FillEllipse(enabled ? glyphColour : disabledGlyphColour, cx - dot, cy - dot, cx + dot, cy + dot);
  } else {
    const uint32_t fill = !enabled ? disabledBackground : (hovered ? hoverFill : background);
    context.FillEllipse(fill, cx - (r - 1), cy - (r - 1), cx + (r - 1), cy + (r - 1));
  }
  context.DrawEllipse(enabled ? border : disabledBorder, cx - (r - 1), cy - (r - 1), cx + (r - 1), cy + (r - 1));
  if (!caption[0]) return;
  LTextFormat textFormat;
  textFormat.wrap = 1;
  textFormat.trimming = 3;
  textFormat.clip = true;
  // h is half the caption's measured height, so starting at cy - h centres the text on the circle.
  // The bottom edge is shifted by the same amount as the top, which leaves the text box as high as
  // the element.
  context.DrawString(caption, LFloatRect{rect.left + gap + 2 * r, cy - h, rect.right, rect.bottom + inset + r - h},
                     textFormat, LSolidBrush(CurrentTextColour()));
}

int32_t LOptionElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x18000402:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = checked ? 1 : 0;
      return 1;
    case 0x1A000402: {
      const bool now = request.value != 0;
      // Setting the state by request repaints on a change but does not call NotifyParent, so the
      // group can switch its options without being called back.
      if (now != checked) {
        checked = now;
        InvalidateSelf();
      }
      return 1;
    }
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LOptionElement::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvLeftDown:
      optionPressed = true;
      return 1;
    case kEvLeftUp:
      // A release counts only after a press on this option; a pointer pressed elsewhere and
      // released here does nothing.
      if (!optionPressed) return 1;
      if (enabled && !checked) {
        checked = true;
        InvalidateSelf();
      }
      // The state must be set before this call, since the group asks for it and ignores an option
      // that is not checked.
      NotifyParent();
      optionPressed = false;
      SetFocus(handle, true);
      return 1;
    case kEvPointerEnter:
    case kEvPointerLeave:
      InvalidateSelf();
      return 1;
    default:
      return LTextElement::HandleEvent(event);
  }
}

int32_t LOptionGroupElement::CheckedId() const {
  for (const LOptionRecord& record : records)
    if (record.checked) return record.id;
  return -1;
}

int32_t LOptionGroupElement::SelectById(int32_t optionId) {
  bool found = false;
  // Looking for the id first keeps the present choice intact when no record matches; the second
  // loop would otherwise uncheck everything.
  for (const LOptionRecord& record : records) found = found || record.id == optionId;
  if (!found) return 0;
  for (LOptionRecord& record : records) {
    record.checked = record.id == optionId ? 1 : 0;
    RequestChild(record.id, 0x1A000402, record.checked, 8);
  }
  return 1;
}

// In a column the options are one row height plus a gap apart: with a row of 34 and a gap of 10
// the third spans 88 to 122. Side by side they get equal whole-pixel widths, so 3 options in a
// width of 100 take 33 each and one pixel stays free at the right.
void LOptionGroupElement::Relayout() {
  const int32_t n = static_cast<int32_t>(records.size());
  if (n == 0) return;
  const float row = static_cast<float>(2 * LinesToPixelsY(0.6f) + 2 * LinesToPixelsY(0.25f));
  const float gap = static_cast<float>(LinesToPixelsY(0.5f));
  for (int32_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    if (orientation == 1) {
      MoveChild(records[i].id, LFloatRect{0, fi * (row + gap), Width(), fi * (row + gap) + row});
    } else if (orientation == 0) {
      const float w = static_cast<float>(static_cast<int32_t>(Width() / static_cast<float>(n)));
      MoveChild(records[i].id, LFloatRect{fi * w, 0, (fi + 1) * w, Height()});
    }
  }
}

// The records are updated before the parent hears of it, so CheckedId already gives the new choice
// inside the parent's handler. The parent receives the group's id as the child and the chosen
// option's id as the code.
void LOptionGroupElement::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)code, (void)sender;
  LElement* option = FindChild(childId);
  if (!option || !AskElementFlag(option, 0x18000402)) return;
  for (LOptionRecord& record : records) {
    record.checked = record.id == childId ? 1 : 0;
    if (!record.checked) RequestChild(record.id, 0x1A000402, 0, 8);
  }
  InvalidateSelf();
  if (parent) parent->OnNotify(id, childId, this);
}

int32_t LOptionGroupElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x0C0009DD:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = CheckedId();
      return 1;
    case 0x0E000106: {
      const auto value = static_cast<int32_t>(request.value);
      if (value != 0 && value != 1) return 0;
      orientation = value;
      Relayout();
      InvalidateSelf();
      return 1;
    }
    case 0x0E0009DD:
      return SelectById(static_cast<int32_t>(request.value));
    case 0x120009DD: {
      if (!request.value) return 0;
      if (request.size != kOptionBlockSize) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      LOptionRecord record = ReadOptionBlock(reinterpret_cast<const uint8_t*>(request.value));
      auto* option = AddChildElement<LOptionElement>(this, record.id);
      if (!option) return 0;
      option->RequestInt(0x1A000402, record.checked);
      LElementRequest text{kReqSetCaption, reinterpret_cast<uint64_t>(record.text), 0, 2};
      option->HandleRequest(text);
      // The record is stored only once its child exists, and before Relayout, which places
      // children by walking the records.
      records.push_back(record);
      Relayout();
      return 1;
    }
    case 0x1C000101: {
      // The gap is counted once per option, the last included: 3 options with a row of 34 and a
      // gap of 10 give 132.
      const float height = static_cast<float>(2 * LinesToPixelsY(0.6f) + 2 * LinesToPixelsY(0.25f) + LinesToPixelsY(0.5f)) *
                           static_cast<float>(records.size());
      if (request.value) std::memcpy(reinterpret_cast<void*>(request.value), &height, sizeof height);
      return 1;
    }
    default:
      return LPanel::HandleRequest(request);
  }
}

// The fields are copied bytewise because the block is packed: 8 bytes of pointer, 4 of id, 1
// checked byte and 520 of text make 533, and the text starts at the odd offset 13. The pointer
// bytes stay zero.
void WriteOptionBlock(const LOptionRecord& record, uint8_t* block) {
  std::memset(block, 0, kOptionBlockSize);
  std::memcpy(block + 8, &record.id, 4);
  block[12] = record.checked;
  std::memcpy(block + 13, record.text, sizeof record.text);
}

LOptionRecord ReadOptionBlock(const uint8_t* block) {
  LOptionRecord record;
  std::memcpy(&record.id, block + 8, 4);
  record.checked = block[12];
  std::memcpy(record.text, block + 13, sizeof record.text);
  // The block's text may fill all 260 units, so the last one is overwritten with a terminator.
  record.text[259] = 0;
  return record;
}

void CopyOptionList(std::vector<LOptionRecord>* destination, const std::vector<LOptionRecord>& source) {
  destination->clear();
  for (const LOptionRecord& record : source) {
    LOptionRecord copy = record;
    // The link would still point into the source's records, so a copy does not carry it.
    copy.next = nullptr;
    destination->push_back(copy);
  }
}
