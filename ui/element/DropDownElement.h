// The drop-down list of element panels: a text element showing the current
// item of a list with an arrow at its right end; a press opens a pop-up host
// of its own holding a scrolling view (id 101) with the list of choices
// (id 100), whose release commits the choice.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/element/DropDownItems.h"
#include "ui/element/ElementHost.h"
#include "ui/element/ScrollView.h"
#include "ui/element/TextElement.h"

class LDropDownElement;
class LElementPopupWindow;

inline constexpr uint32_t kEvDropChoice = 0x1140B;
inline constexpr int32_t kDropListId = 100;
inline constexpr int32_t kDropViewId = 101;

// The pop-up's host: converts units as the drop-down's own tree does and
// hands the list's choice back to the drop-down.
class LDropPopupHost : public LElementHost {
 public:
  explicit LDropPopupHost(LDropDownElement* owner) : dropDown(owner) {}
  int32_t CharsToPixelsX(float chars) override;
  int32_t LinesToPixelsY(float lines) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void Relayout() override;

  LDropDownElement* dropDown;
  // Where the pop-up shows, in screen terms.
  LFloatRect screenRect;
  uint64_t ownerHandle = 0;
};

class LDropListElement : public LTextElement {
 public:
  LDropListElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  virtual void DrawItems(LDrawContext& context, LFloatRect row);
  int32_t IndexFromY(float y) const;
  void SetHot(int32_t index);

  LDropItemList* items = nullptr;
  float itemHeight = 1.0f;
  float separatorHeight = 0;
  int32_t selectedIndex = 0;
  int32_t hotIndex = 0;
  uint32_t hotColour = 0x646464;
  uint32_t separatorColour = 0x4B4B4B;
  bool listPressed = false;
};

class LDropListView : public LScrollView {
 public:
  using LScrollView::LScrollView;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void Relayout() override;
  void FitList();
};

class LDropDownElement : public LTextElement {
 public:
  LDropDownElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  ~LDropDownElement() override;
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;
  void Teardown() override;
  virtual void DrawCurrentItem(LDrawContext& context, const LFloatRect& box);
  virtual void FillPopup(const LFloatRect& listRect, const LFloatRect& viewRect);

  void OpenPopup();
  void ClosePopup();
  void CommitChoice();
  bool PopupOpen();
  // The pop-up's rectangle in screen terms below (or above) the element
  // inside the work area; empty when the list is empty.
  LFloatRect PopupRect(const LFloatRect& workArea);
  bool AppendItem(const char16_t* text, int64_t value);

  LDropItemList list;
  LDropPopupHost popupHost{this};
  // The pop-up's window, made on the first opening in a hosted tree.
  std::unique_ptr<LElementPopupWindow> popupWindow;
  uint64_t listHandle = 0;
  bool framed = true;
  uint32_t glyphColour = 0xEBEBEB;
  uint32_t disabledGlyphColour = 0x878787;
};

// The item requests with their index as a typed argument (the request
// record itself carries the index by pointer in its size field): the value
// or the text of the item at index; false when there is no such item.
bool DropDownItemValue(LElement* dropDown, int32_t index, int64_t* value);
bool DropDownItemText(LElement* dropDown, int32_t index, const char16_t** text);
