// The window framework's dialog and menu resources, added at start-up.
#pragma once

// False when a dialog id is taken twice (start-up fails then); later calls
// give the first call's answer.
bool RegisterUiDialogs();
