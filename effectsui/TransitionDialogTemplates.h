// The dialog templates of the transition dialogs, added once to the
// program's dialog resources.
#pragma once

// False when an id clashes with another table (then no dialog opens).
bool RegisterTransitionDialogTemplates();
