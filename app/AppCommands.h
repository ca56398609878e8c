// The application's own commands of the main window: help, the product's
// and maker's web pages, exit, the account, updates, recent files, toolbar
// tabs and emptying the trash; every other id goes on to the main window's
// dispatcher. The command wrapper around it keeps the crash-report state
// and counts each use.
#pragma once

#include <cstdint>

class LAppCommandHost;

// Runs the command. False when the push-notification object took the id:
// that use is not counted; every other command is.
bool HandleAppCommand(LAppCommandHost* host, uint16_t id, uint16_t notification);

// The index of a push notification's action word: "" 0, "webpage" 1,
// "install" 2, "later" 3, anything else -1 (exact, case-sensitive).
int32_t PushActionIndex(const char16_t* text);
