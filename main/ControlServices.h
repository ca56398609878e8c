// The dialog controls' services: links open in the desktop's browser or
// mail program.
#pragma once

void RegisterControlServices();
