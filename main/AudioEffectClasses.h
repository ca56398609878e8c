// The clip effect classes whose records live in audio/ and whose base lives
// in project/: Equalizer (1010), Surround Sound (1013) and VST Plugins
// (1028). Neither folder may see the other, so the program joins them here.
#pragma once

// Registers the three classes with the effect class table (start-up, after
// the other audio clip effects, whose stand-ins these replace).
void RegisterAudioEffectClasses();
