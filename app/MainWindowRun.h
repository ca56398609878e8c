// RunMainWindow: turns the constructed main window into the running
// program. It creates the instance window and the main dialog, restores the
// placement, handles the first command line, releases the start-up lock,
// and runs the program's message loop until the main window is gone; the
// end of the session (SIGTERM, SIGHUP) reaches that loop as a message.
#pragma once

class LAppWindow;

void RunMainWindow(LAppWindow* window);

// One pass of the loop over a message taken from the queue: the
// pre-translate hook, the toolbar's key tips, the keyboard shortcuts, the
// dialog navigation, then dispatch and the deferred deletions.
struct LPlatformMessage;
void ProcessLoopMessage(LAppWindow* window, const LPlatformMessage& message);
