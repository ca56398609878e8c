// One item of the downloaded notification list and the test whether it may
// be shown.
#pragma once

#include <cstdint>
#include <string>

struct LNotificationRange {
  int32_t minimum = 0;
  int32_t maximum = 2147483647;
};

struct LNotificationEntry {
  std::u16string id;
  int32_t kind = 0;
  LNotificationRange ranges[4];
  std::u16string text;      // what the notification says
  std::u16string linkText;  // the label of its link
  bool hasLink = false;     // the entry offers the link
  std::u16string link;
};

// Ranges back to 0 .. 2147483647, every text empty and every flag clear.
void ResetNotificationEntry(LNotificationEntry* entry);
// An id, a kind of at most 2, ranges whose maximum is not below their
// minimum, a text, and no link offered without its label.
bool IsNotificationEntryUsable(const LNotificationEntry& entry);
