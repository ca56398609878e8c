// Start-up wiring of the effect renderers: the sequence renderer (render/)
// asks for a clip's effect chain filter through its hook, which effects/,
// its neighbour, cannot register itself.
#pragma once

void RegisterEffectServices();
