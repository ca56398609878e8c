// The "Move to this Bin" submenu's numbering of the bins and the test of
// whether the selected clips and bins may go into one: the menu offers one
// command per bin (ids 12558 to 13308 in folder-list order) and enables a
// bin only where the move is allowed; the move command turns its id back
// into the bin.
#pragma once

#include <cstdint>

#include "project/HandleList.h"
#include "project/Handles.h"

class LProject;

inline constexpr int32_t kFirstBinCommand = 12558;
inline constexpr int32_t kLastBinCommand = 13308;

// A keyed list: setting a key updates its entry, else puts a new entry at
// the front.
struct LKeyedItem {
  LKeyedItem* next = nullptr;
  int64_t key = 0;
  int64_t value = 0;
};
// False when the entry could not be allocated (reported; the key is left out).
bool SetKeyedValue(LKeyedItem*& head, int64_t key, int64_t value);
// The entry of the key; null when there is none.
const LKeyedItem* FindKeyedItem(const LKeyedItem* head, int64_t key);
void FreeKeyedList(LKeyedItem*& head);

// Folder handle -> command id for every folder of the project's current
// state; empty without a selection or when the folders outnumber the ids.
void BuildBinCommandList(LKeyedItem*& list, const LProject& project, const LHandleItem* selected);
// Whether every selected clip or bin may move into the target folder.
bool CanMoveClipsToBin(LHandle target, const LProject& project, const LHandleItem* selected);
// Command id -> folder handle; empty as the bin command list is.
void FindBinForCommand(LKeyedItem*& list, const LProject& project, const LHandleItem* selected);
