// The window framework's dialog, menu and image resources (the images of
// ui/assets, drawn with PlatformLoadBitmapResource), added at start-up.
#pragma once

// False when a dialog or image id is taken twice (start-up fails then); later calls
// give the first call's answer.
bool RegisterUiDialogs();
