// Registrations through which lower folders reach the frame code: the base
// library's caches release the pixel stores of the image buffers they hold.
// The executable calls this once at start-up.
#pragma once

void RegisterFrameHooks();
