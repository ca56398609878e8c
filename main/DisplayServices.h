// The program's display: X11 when DISPLAY opens, the offscreen display when
// RODUVIDO_DISPLAY is "offscreen"; the window host over the window layer on
// either.
#pragma once

// Registers the display opener, the window host and the edit-key query;
// once a display opens, the message boxes answer the program's questions.
void RegisterDisplayServices();
