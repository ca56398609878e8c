// Registers the GPU subsystem behind the image buffers' GPU seam (textures,
// clears, downloads, format conversion). The executable calls it once at
// start-up; tests call it with an injected adapter list.
#pragma once

void RegisterGpuHooks();
