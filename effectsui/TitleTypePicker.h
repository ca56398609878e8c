// The title type picker: the popup list (six groups, 18 entries) from which
// the user chooses the title to add; one click tells the owner window what
// was chosen and closes the popup.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "ui/window/ModelessWindow.h"

// The owner's private messages: add a title of a type (wParam 0..10), a
// text clip with a scroll direction (wParam 0..12), end credits.
inline constexpr uint32_t kAddTitleMessage = 37269;
inline constexpr uint32_t kAddScrollingTextMessage = 37270;
inline constexpr uint32_t kAddEndCreditsMessage = 37271;
// The owner's command for a 360 degree billboard title (posted).
inline constexpr uint16_t kAddBillboardTitleCommand = 1561;
inline constexpr int32_t kTitleTypeListId = 1000;

struct LTitleTypeEntry {
  int32_t group;  // 1..6
  const char16_t* caption;
  int32_t value;
  int32_t picture;  // RCDATA PNG id
};
// The entries in list order and the group headers (group n is header n-1).
const LTitleTypeEntry* TitleTypeEntries(int32_t* count);
const char16_t* TitleTypeGroupName(int32_t group);

// The two-line tooltip of a value; empty for values without one.
std::u16string TitleTypeDescription(int32_t value);

// What choosing a value tells the owner: *post set for the posted
// billboard command, else the message and its wParam.
struct LTitleTypeNotice {
  bool post = false;
  uint32_t message = 0;
  uint64_t wparam = 0;
};
LTitleTypeNotice TitleTypeNoticeOf(int32_t value);

class LTitleTypePicker : public LModelessWindow {
 public:
  LTitleTypePicker() = default;
  // Destroys the popup when it is still open.
  ~LTitleTypePicker() override;
  // Makes the popup over owner and fills it; false when no window was made.
  bool Open(PlatformWindow owner);
  void OnInitDialog() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OnTitleTypeChosen(int32_t value);

  PlatformWindow ownerWindow = 0;
  PlatformWindow list = 0;
};
