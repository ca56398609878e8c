// Start-up registration of the render layer's services to the project model
// below it: the frame node factory clips build their graphs with and the
// video cache's state behind project/VideoCache.h.
#pragma once

// Registers both; called once from main before any project is opened.
void RegisterRenderHooks();
