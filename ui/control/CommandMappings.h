// Control notifications as plain numbered commands: a window registers a
// record per mapping and its one command handler then serves controls as it
// serves menus and keys. Each handler takes only its own control's message.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// WM_COMMAND from control id with that notification code (EN_CHANGE, ...)
// becomes the command; the control's own WM_COMMAND is then not seen.
bool AddCommandRangeMapping(LWindowBase* window, int32_t id, uint16_t notification, uint16_t command);
// WM_NOTIFY from control id with that code becomes the command.
bool AddNotifyRangeMapping(LWindowBase* window, int32_t id, int32_t code, uint16_t command);
// A trackbar's WM_HSCROLL (WM_VSCROLL) moves it by the request and sends the
// command with the trackbar as lparam. With a code, only that request is
// answered; other codes stay for the window.
bool AddHScrollRangeMapping(LWindowBase* window, int32_t id, uint16_t code, uint16_t command);
bool AddVScrollRangeMapping(LWindowBase* window, int32_t id, uint16_t code, uint16_t command);
// WM_CONTEXTMENU of the control sends id << 16 | command.
bool AddContextMenuCommand(LWindowBase* window, int32_t id, uint16_t command);
// Opening the window's menu (or its first drop-down) sends the command.
bool AddMenuInitCommand(LWindowBase* window, uint16_t command);

// Answers whether the edit's text may stand.
using LEditValidator = bool (*)(LWindowBase* window, const char16_t* text);
// Every change typed into the edit is offered to the validator; a refused
// one is undone, so the edit keeps its last accepted text. Text set by code
// (nothing to undo) and a showing prompt are not validated. Every notice
// of the edit is taken.
bool AddEditValidator(LWindowBase* window, int32_t id, LEditValidator validator);
