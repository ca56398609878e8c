/*
 * Resets a notification entry to its defaults and checks that its fields are complete and
 * consistent.
 */
#include "ui/NotificationEntry.h"

void ResetNotificationEntry(LNotificationEntry* entry) {
  if (entry) *entry = LNotificationEntry{};
}

bool IsNotificationEntryUsable(const LNotificationEntry& entry) {
  if (entry.id.empty() || entry.kind > 2) return false;
  for (const LNotificationRange& r : entry.ranges) {
    // Equal bounds pass, as a range of one value.
    if (r.maximum < r.minimum) return false;
  }
  if (entry.text.empty()) return false;
  return !(entry.linkText.empty() && entry.hasLink);
}
