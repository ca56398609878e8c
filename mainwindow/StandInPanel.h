// The panels of the docks until their own land: a dark child window with
// the panel's name centred, recording the calls it gets.
#pragma once

#include <string>
#include <vector>

#include "mainwindow/DockDialog.h"
#include "mainwindow/MainWindow.h"
#include "ui/control/Control.h"

class LStandInPanel final : public LDockPanel, public LControl {
 public:
  explicit LStandInPanel(const char16_t* name);
  ~LStandInPanel() override;

  bool CreatePanelWindow(PlatformWindow parent) override;
  void DestroyPanelWindow() override;
  PlatformWindow PanelWindow() const override { return hwnd; }
  void OnUpdateControls() override { calls.emplace_back("OnUpdateControls"); }
  void OnFullScreenEntered() override { calls.emplace_back("OnFullScreenEntered"); }
  void OnFullScreenLeft() override { calls.emplace_back("OnFullScreenLeft"); }
  // A double click floats the panel in its frame, or docks it back (the
  // panel headers that do it for the real panels come with them).
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  void Paint(LDrawContext& context) override;
  void OnPaint() override;

  std::u16string name;
  std::vector<std::string> calls;
};

// The stand-ins of the four docks, by their names.
class LStandInPanels final : public LDockPanels {
 public:
  LDockPanel* CreatePanel(int32_t kind) override;
};
