/*
 * Forwards the start-up registration of interface pictures to the toolbar code.
 */
#include "main/InterfacePictureServices.h"

#include "ui/toolbar/ToolbarPictures.h"

void RegisterInterfacePictureServices() { RegisterToolbarPictures(); }
