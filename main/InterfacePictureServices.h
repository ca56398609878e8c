// Pictures of the interface that our own code draws: the tabbed toolbar's
// help and expand/collapse pictures and the record button's circles, added
// to the program's resources before any window loads them.
#pragma once

void RegisterInterfacePictureServices();
