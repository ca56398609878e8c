// What an in-process run of the main window needs: its own settings store,
// its own runtime folder (the instance window's socket and the start-up
// lock), a clock for the usage records, a clean argument cache and the
// headless host with one screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ShortRuntimeFolder.h"
#include "UsageClockFixture.h"
#include "app/AppMessages.h"
#include "app/AppWindow.h"
#include "app/AppWindowHost.h"
#include "app/MainThreadState.h"
#include "app/ProcessEntry.h"
#include "base/system/CommandLineArgs.h"
#include "base/editing/CommandUse.h"

class ProgramRunFixture {
 public:
  ProgramRunFixture() {
    ResetStartupFlagsForTesting();
    SetHeadlessScreensForTesting(nullptr, 0);
    SetArguments({u"/usr/bin/roduvido"});
    ClearCommandUses();
    SetMainActivity(kActivityStartup);
  }
  ~ProgramRunFixture() {
    SetProcessArguments(0, nullptr);
    ClearCommandUses();
  }
  ProgramRunFixture(const ProgramRunFixture&) = delete;
  ProgramRunFixture& operator=(const ProgramRunFixture&) = delete;

  static void SetArguments(const std::vector<std::u16string>& arguments) {
    std::vector<const char16_t*> pointers;
    for (const auto& a : arguments) pointers.push_back(a.c_str());
    SetProcessArguments(static_cast<int32_t>(pointers.size()), pointers.data());
  }

  UsageClockFixture clock;

 private:
  ShortRuntimeFolder runtime_;
};

// A main window that records what reaches it; each test scripts what
// happens once the window is up.
class RecordingWindow : public LAppWindow {
 public:
  std::vector<std::vector<std::u16string>> opened;
  std::vector<int32_t> activities;  // the activity code at each recorded moment
  std::function<void(RecordingWindow*)> firstShow;
  std::function<void(uint16_t)> command;
  bool refuseClose = false;
  uint16_t pushTakes = 0;  // a command id the push notifications take
  bool onUiThreadOnly = true;

  void OnCreate() override { activities.push_back(MainActivity()); }
  std::vector<std::u16string> pages;  // web pages opened
  void OnFirstShow() override {
    activities.push_back(MainActivity());
    LAppWindow::OnFirstShow();
    if (firstShow) firstShow(this);
  }
  void OpenWebPage(const char16_t* address) override { pages.push_back(address); }
  bool QueryClose() override { return !refuseClose; }
  void DispatchCommand(uint16_t id, uint16_t) override {
    if (command) command(id);
  }
  bool OfferToPushNotifications(uint16_t id) override { return id == pushTakes; }
  void SaveWindowPlacement(const char16_t* section) override {
    activities.push_back(MainActivity());
    LAppWindow::SaveWindowPlacement(section);
  }
  void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) override {
    std::vector<std::u16string> list;
    for (int32_t i = 0; i < count; ++i) list.push_back(arguments[i]);
    opened.push_back(list);
  }
  void Post(uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
    PlatformPostMessage(dialog, message, wparam, lparam);
  }
};
