// Single-choice options: the round option element and the option group
// that builds one per option record, lays them out in a row or a column and
// keeps exactly one chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/element/Panel.h"
#include "ui/element/TextElement.h"

// The record a group keeps per option. Requests carry it as a packed
// 533-byte block: next pointer, id, checked byte, 260 characters.
struct LOptionRecord {
  LOptionRecord* next = nullptr;
  int32_t id = 0;
  uint8_t checked = 0;
  char16_t text[260] = {};
};
inline constexpr uint64_t kOptionBlockSize = 533;
void WriteOptionBlock(const LOptionRecord& record, uint8_t* block);
LOptionRecord ReadOptionBlock(const uint8_t* block);

class LOptionElement : public LTextElement {
 public:
  LOptionElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;

  bool checked = false;
  bool optionPressed = false;
  uint32_t hoverFill = 0x404040;
  uint32_t glyphColour = 0xFFFFFF;
  uint32_t disabledGlyphColour = 0x7D7D7D;
};

class LOptionGroupElement : public LPanel {
 public:
  using LPanel::LPanel;
  int32_t HandleRequest(LElementRequest& request) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void Relayout() override;
  // Checks the record with the id and unchecks the others; 0 when no
  // record has it (nothing changes then). The parent is not notified.
  int32_t SelectById(int32_t optionId);
  int32_t CheckedId() const;

  int32_t orientation = 1;
  std::vector<LOptionRecord> records;
};

// Replaces the destination's records by copies of the source's, in order.
void CopyOptionList(std::vector<LOptionRecord>* destination, const std::vector<LOptionRecord>& source);
