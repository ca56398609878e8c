// What the user-interface thread is doing, for crash and hang reports: a
// phase code or the id of the command being handled, the last command
// started from the idle loop, and the window message being dispatched. The
// thread's id is base/threads/ThreadTable.h's UiThreadId.
#pragma once

#include <cstdint>

// Phase codes; any other activity value is a command id.
enum LMainActivity : int32_t {
  kActivityStartup = 1,          // crash handling installed
  kActivityDialogReady = 2,      // main dialog initialised
  kActivityWindowDestroyed = 3,  // WM_DESTROY of the main window
  kActivityLoopEnded = 4,        // after the main message loop
  kActivityIdle = 5,             // in the main message loop
};

void SetMainActivity(int32_t activity);
int32_t MainActivity();  // starts at kActivityStartup
int32_t LastMainCommand();  // starts at 5

// Brackets a command handler: sets the activity to the command id and
// returns the activity before it, which EndMainCommand puts back. A command
// started from the idle loop becomes the last command when it ends; nested
// commands leave it alone.
int32_t BeginMainCommand(uint16_t commandId);
void EndMainCommand(int32_t previousActivity);

// The message being dispatched by the window framework; 0 between messages.
void SetCurrentMainMessage(uint32_t message);
uint32_t CurrentMainMessage();
