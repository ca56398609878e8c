// Whether Shift or Alt is held while a trim runs: the sequence edits read the
// modifier state themselves. The window layer registers the real keyboard
// query at start-up; without one (and in tests unless set) no key is held.
#pragma once

enum LEditKey : int { kEditKeyShift = 0, kEditKeyAlt = 1 };

using LEditKeyQuery = bool (*)(LEditKey key);

// Null unregisters.
void SetEditKeyQuery(LEditKeyQuery query);
bool IsEditKeyDown(LEditKey key);
