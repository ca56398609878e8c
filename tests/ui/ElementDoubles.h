// Doubles for the element tests: a probe element that logs what reaches it
// and answers the focus questions as told, and a host without a window that
// converts units at fixed sizes and counts repaints, relayouts and
// notifications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/element/ElementHost.h"
#include "ui/element/Panel.h"

namespace element_test {

// Upper-case digits without a prefix, as the journal entries expect. A 32-bit code needs at most 8
// digits, so the buffer has room to spare.
inline std::string Hex(uint32_t code) {
  char text[16];
  snprintf(text, sizeof text, "%X", code);
  return text;
}

class LProbe : public LElement {
 public:
  LProbe(LPanel* parent, int32_t id, const LFloatRect& rect, std::vector<std::string>* journal)
      : LElement(parent, id, rect), log(journal) {}
  ~LProbe() override {
    // The flag belongs to the test and must outlive the probe; it tells when the object is really
    // destroyed and not just unlinked.
    if (destroyed) *destroyed = true;
  }
  void Paint(LDrawContext&) override {}
  int32_t HandleEvent(LElementEvent& event) override {
    int32_t x = 0, y = 0;
    std::string entry = std::to_string(id) + ":" + Hex(event.code);
    // These two forms of event carry a position, so the entry becomes id, code and point, such as
    // "5:" and the code followed by "@10,20". Other events are logged without a point.
    if ((event.code & kEventFormMask) == kEventFormPoint || (event.code & kEventFormMask) == kEventFormBlock) {
      ReadEventPoint(event, &x, &y);
      entry += "@" + std::to_string(x) + "," + std::to_string(y);
    }
    // Logged before the side effects below, so the journal keeps the order in which events
    // arrived.
    log->push_back(entry);
    if (event.code == kEvLeftDown && captureOnPress) SetCapture(handle);
    if (event.code == kEvLeftUp && removeSelfOnRelease) {
      // The probe removes itself while its own handler is running. The panel must unlink it at
      // once but put off the deletion until the event is over, because the lines below still read
      // the probe's members.
      LPanel* panel = parent;
      panel->RemoveChild(id);
      if (unlinkedDuringClick) *unlinkedDuringClick = panel->FindChild(id) == nullptr;
      // Stays false when no destroyed flag was supplied, as there is then no way to tell.
      if (aliveDuringClick) *aliveDuringClick = destroyed && !*destroyed;
    }
    return answer;
  }
  int32_t HandleRequest(LElementRequest& request) override {
    // The answer goes out as one byte at the address in request.value; the returned 1 says that
    // the question was answered.
    auto flag = [&](bool value) {
      *reinterpret_cast<uint8_t*>(request.value) = value ? 1 : 0;
      return 1;
    };
    switch (request.code) {
      case kReqIsTabStop: return flag(tabStop);
      case kReqShowsFocusFrame: return flag(true);
      case kReqWantsTab: return flag(wantsTab);
      case kReqWantsEnter: return flag(false);
      case kReqWantsArrows: return flag(false);
      case kReqFocusLost: ++focusLosses; return 1;
      default: return LElement::HandleRequest(request);
    }
  }
  std::vector<std::string>* log;
  bool* destroyed = nullptr;
  bool tabStop = true;
  bool wantsTab = false;
  bool captureOnPress = false;
  bool removeSelfOnRelease = false;
  bool* unlinkedDuringClick = nullptr;
  bool* aliveDuringClick = nullptr;
  // What HandleEvent returns; a test sets 0 to let the probe decline its events.
  int32_t answer = 1;
  int32_t focusLosses = 0;
};

class LTestHost : public LElementDialogHost {
 public:
  explicit LTestHost(int32_t charWidth = 6) : charPixels(charWidth) {}
  // Closes while the overrides of this class can still be called.
  ~LTestHost() override { Close(); }
  // Fractions are cut off: 2.5 characters of 6 pixels give 15, and 1.5 lines of 13 give 19 and not
  // 19.5.
  int32_t CharsToPixelsX(float chars) override { return static_cast<int32_t>(chars * charPixels); }
  int32_t LinesToPixelsY(float lines) override { return static_cast<int32_t>(lines * 13); }
  void Invalidate(LFloatRect& rect) override {
    // Counted first and then passed on, so the host's own repaint handling still runs.
    ++invalidations;
    LElementHost::Invalidate(rect);
  }
  void InvalidateSelf() override {
    ++invalidations;
    LElementHost::InvalidateSelf();
  }
  // Counts the request without laying anything out.
  void Relayout() override { ++relayouts; }
  void OnNotify(int32_t childId, int32_t code, LElement*) override {
    notifications.push_back(std::to_string(childId) + ":" + std::to_string(code));
  }
  bool OnCancel() override { return allowCancel; }
  void ShowTip(const char16_t* text, int32_t, int32_t) override { tips.push_back(text); }
  // Keeps the results in order instead of closing anything, so a test can see both the value and
  // how often the host was ended.
  void End(int32_t result) override { ended.push_back(result); }

  LProbe* AddProbe(int32_t id, const LFloatRect& rect, std::vector<std::string>* log) {
    // The new probe is handed to the panel. The cast relies on AddChild returning the element it
    // was given.
    return static_cast<LProbe*>(AddChild(new LProbe(this, id, rect, log)));
  }
  int32_t Key(uint32_t code, uint32_t key) {
    LElementEvent event{code, key, 0, 2};
    return HandleEvent(event);
  }
  int32_t Point(uint32_t code, int32_t x, int32_t y) {
    LElementEvent event = MakePointEvent(code, x, y);
    return HandleEvent(event);
  }

  int32_t charPixels;
  int32_t invalidations = 0;
  int32_t relayouts = 0;
  bool allowCancel = true;
  std::vector<int32_t> ended;
  std::vector<std::string> notifications;
  std::vector<std::u16string> tips;
};

}  // namespace element_test
