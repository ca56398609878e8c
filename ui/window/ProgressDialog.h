// The progress window of long work that holds the user on the UI thread:
// two status lines beside the program icon, a bar, an optional percentage
// and remaining-time line, and Cancel. The work gets the window's sink and
// calls it regularly; every call pumps the window's messages, so the
// window stays alive, and reports whether the user cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "base/threads/ProgressSink.h"
#include "platform/gdi/Gdi.h"
#include "ui/window/ModelessWindow.h"
#include "ui/window/PumpingProgressSink.h"
#include "ui/window/WindowBackground.h"

inline constexpr int32_t kProgressIconId = 100;
inline constexpr int32_t kProgressFirstLineId = 101;
inline constexpr int32_t kProgressSecondLineId = 102;
inline constexpr int32_t kProgressBarId = 103;
inline constexpr int32_t kProgressPercentId = 104;
inline constexpr int32_t kProgressEstimateId = 105;
inline constexpr int32_t kProgressLineId = 106;
inline constexpr int32_t kProgressFooterId = 107;

class LProgressDialog : public LModelessWindow {
 public:
  // title is the caller's and must outlive the window; showEstimate adds
  // the percentage and remaining-time line.
  LProgressDialog(const char16_t* title, bool showEstimate);
  ~LProgressDialog() override;

  // False when the window exists already or cannot be made (the owner's
  // input is given back then). Disables the owner, shows the window
  // without a close box and centred on its parent.
  bool Start(PlatformWindow owner);
  // The work, on the UI thread, through Sink(): 0 done, 1 cancelled,
  // 2 failed.
  virtual int32_t Work(LProgressSink& progress) { return (void)progress, 0; }
  // Start, Work, Close with the owner enabled again: the work's result, 2
  // when the window could not be made.
  int32_t Run(PlatformWindow owner);

  void OnInitDialog() override;
  void OnDestroy() override;
  // Only marks the dialog cancelled; the window stays until the work has
  // noticed. With a confirmation question the user is asked first.
  bool OnCancel() override;
  void Close() override;

  // Takes every waiting message; true when cancelled or when the window is
  // gone. A quit message is posted again and cancels.
  bool PumpMessages();
  LProgressSink& Sink() { return sink_; }
  bool Cancelled() const { return cancelled != 0; }

  // The confirmation of a cancel; empty: no question. The answer of the
  // box: 6 "Abort Anyway", 7 "Continue".
  std::u16string confirmQuestion;
  virtual int32_t AskConfirmCancel();

  const char16_t* title;
  int32_t showEstimate;
  uint8_t cancelled = 1;
  PlatformWindow taskbarWindow = 0;
  PlatformGdiObject textFont = 0;
  PlatformGdiObject boldFont = 0;

 private:
  class LSink final : public LPumpingProgressSink {
   public:
    explicit LSink(LProgressDialog* dialog) : dialog(dialog) {}
    bool PumpMessages() override { return dialog->PumpMessages(); }
    void ShowError(const char16_t* text) override;
    void SetText(const char16_t* text, int32_t line) override;
    void SetProgress(double fraction) override;
    void SetIndeterminate() override;
    void SetDeterminate() override;

   private:
    LProgressDialog* dialog;
  };

  void LayOut();
  void PlainProgress(double fraction);
  void PlainIndeterminate();
  void PlainDeterminate();
  void ShowEstimate(double fraction, int32_t percent);

  LBackground background_;
  LSink sink_{this};
  // The estimate: the start (seconds), a countdown to the next refresh,
  // the last whole percent, whether the bar runs without a value.
  uint64_t startSeconds_ = 0;
  int32_t countdown_ = 5;
  int32_t lastPercent_ = -1;
  bool indeterminate_ = false;
};
