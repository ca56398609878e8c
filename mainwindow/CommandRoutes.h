// The routing tables of the main window: command ids and panel event codes
// to the handlers they run. A step names a handler and the pattern of its
// arguments, comma-separated tokens:
//   i   the command id       a, b  the event's first and second argument
//   m   the main window      x     a value the handler finds itself (0 here)
//   123 a number             'text' a text
#pragma once

#include <cstdint>

#include "mainwindow/MainWindowCommands.h"

struct LRouteStep {
  const char* handler = nullptr;
  const char* pattern = nullptr;
};

struct LCommandRoute {
  int32_t first;
  int32_t last;
  LRouteStep steps[4];
};

struct LEventRoute {
  int32_t code;
  LRouteStep steps[3];
};

extern const LCommandRoute kCommandRoutes[];
extern const int32_t kCommandRouteCount;
extern const LEventRoute kEventRoutes[];
extern const int32_t kEventRouteCount;

// The entry holding the id or code (the tables are sorted), or null.
const LCommandRoute* FindCommandRoute(int32_t id);
const LEventRoute* FindEventRoute(int32_t code);

// The call of one step with the pattern's values filled in.
LHandlerCall MakeHandlerCall(const LRouteStep& step, int64_t id, int64_t first, int64_t second, int64_t mainWindow);
