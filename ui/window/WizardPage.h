// Wizard pages: property pages of a sheet in wizard mode, drawn light on the
// system's wizard background. A page names its header title and the wizard
// buttons it wants, can veto its own activation (the sheet then skips it),
// and ending a page cancels the whole wizard. A work page runs its job once
// each time it is shown and reports through its own progress sink, so a
// wizard can end with the progress of its work.
#pragma once

#include <cstdint>
#include <vector>

#include "base/threads/OneShotTimer.h"
#include "base/threads/ProgressSink.h"
#include "platform/controls/PropertySheet.h"
#include "ui/window/PropertySheets.h"
#include "ui/window/PumpingProgressSink.h"

inline constexpr uint64_t kWorkPageTimerId = 100;

class LWizardPage : public LPropertyPage {
 public:
  // Presses the sheet's Cancel (the result is not used).
  void End(int32_t result) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  // False makes the sheet skip the page in the direction of travel.
  virtual bool CanActivate() { return true; }

  std::vector<uint8_t> pageTemplate;
  // PSWIZB_* posted to the sheet when the page becomes active.
  int32_t wizardButtons = static_cast<int32_t>(PSWIZB_BACK | PSWIZB_NEXT);
  // While 0 the page swallows WM_HELP.
  uint8_t helpEnabled = 0;
  uint8_t themeKnown = 0;
  uint8_t themed = 0;
};

// Builds the page's template (width × 4 by height × 8 dialog units, width
// and height in character cells) and fills the sheet record for it. The
// fourth argument is not used.
void BuildWizardPage(LWizardPage* page, LPropSheetPage* record, const char16_t* headerTitle, const void* unused,
                     float width, float height);
// The wizard sheet's callback: gives the sheet the title-bar help button.
int32_t WizardSheetCallback(PlatformWindow sheet, uint32_t message, int64_t lparam);

class LWorkPage : public LWizardPage {
 public:
  LWorkPage();
  ~LWorkPage() override;

  bool OnCancel() override;
  // Clears the cancel flag and starts the work on the next loop pass.
  void OnSetActive() override;
  void OnKillActive() override;
  // The page's job, on the UI thread; it keeps the wizard alive through
  // Sink() and posts the wizard buttons it wants when it ends.
  virtual void DoWork() = 0;

  LProgressSink& Sink() { return sink_; }
  // The status lines (the third 0 when the page has none) and the bar.
  int32_t lineIds[3] = {0, 0, 0};
  int32_t barId = 0;
  uint8_t cancelled = 0;

 private:
  class LSink final : public LPumpingProgressSink {
   public:
    explicit LSink(LWorkPage* page) : page(page) {}
    void ShowError(const char16_t* text) override;
    void SetText(const char16_t* text, int32_t line) override;
    void SetProgress(double fraction) override;
    void SetIndeterminate() override;
    void SetDeterminate() override;
    // True also when the page is gone.
    bool PumpMessages() override;

   private:
    LWorkPage* page;
  };
  class LStartTimer final : public LTimer {
   public:
    explicit LStartTimer(LWorkPage* page) : page(page) {}
    void OnTimer(uint64_t timerId) override;

   private:
    LWorkPage* page;
  };

  LSink sink_{this};
  LStartTimer timer_{this};
  bool hooked_ = false;
};
