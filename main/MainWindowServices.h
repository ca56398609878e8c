// Makes LMainWindow the program's main window. The command handlers, the
// panels and the tabbed toolbar are not in this build yet: do-nothing
// stand-ins take their place and say so where the user asked for something.
#pragma once

void RegisterMainWindowServices();
