// Element menu pop-ups: the top-level pop-up (an element dialog placed at a
// screen point inside the work area, which posts or returns the chosen
// command and ends) and the nested pop-ups it opens beside an entry, which
// hand their choice up to their parent pop-up by event 0x1140B.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/element/ElementDialog.h"
#include "ui/element/ElementMenu.h"
#include "ui/element/ElementMenuList.h"

inline constexpr uint32_t kEvMenuChosen = 0x1140B;
inline constexpr int32_t kMenuDismissCommand = 2;

class LElementSubmenuPopup;
class LElementPopupWindow;

// The nested pop-up of a pop-up, and the rules both kinds share.
struct LMenuNesting {
  std::unique_ptr<LElementSubmenuPopup> nested;
  bool dark = false;
  LFloatRect screenRect;
};

class LElementSubmenuPopup : public LElementHost {
 public:
  explicit LElementSubmenuPopup(LElementMenu* shown);
  ~LElementSubmenuPopup() override;
  void Init() override;
  void Teardown() override;
  void Relayout() override;
  void Paint(LDrawContext& context) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  int32_t CharsToPixelsX(float chars) override { return unitsFrom ? unitsFrom->CharsToPixelsX(chars) : 0; }
  int32_t LinesToPixelsY(float lines) override { return unitsFrom ? unitsFrom->LinesToPixelsY(lines) : 0; }

  // Opens at the screen point for the pop-up whose handle is given and
  // fills the list with the model.
  void ShowAt(uint64_t parentHandle, float x, float y);
  void OffsetFromParent(int32_t* dx, int32_t* dy);
  LElementMenuList* List();

  uint64_t parentHandle = 0;
  uint64_t listHandle = 0;
  LElementMenu* model;
  LMenuNesting nesting;
  bool shown = false;
  // The tree whose unit conversion the pop-up shares (the top pop-up's).
  LElement* unitsFrom = nullptr;
  // Its window beside the parent's, when the parent has one.
  std::unique_ptr<LElementPopupWindow> popupWindow;
};

class LElementMenuPopup : public LElementDialog {
 public:
  LElementMenuPopup(LElementMenu* shown, float x, float y) : requestedX(x), requestedY(y), model(shown) {}
  ~LElementMenuPopup() override;
  void Init() override;
  void Teardown() override;
  void Paint(LDrawContext& context) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  bool OnCancel() override;
  int32_t HandleEvent(LElementEvent& event) override;
  int32_t HandleKeyEvent(LElementEvent& event) override;
  void BuildContent() override;
  void Layout() override;
  // Posts the command to the window that opened the menu.
  virtual void PostCommand(int32_t command);
  // The work area of the monitor the pop-up is on.
  virtual LFloatRect WorkArea();

  void FinishWith(int32_t command);
  LElementMenuList* List();

  float requestedX, requestedY;
  LElementMenu* model;
  LMenuNesting nesting;
  // Receives the chosen command instead of a post when set.
  int32_t* resultSlot = nullptr;
};
