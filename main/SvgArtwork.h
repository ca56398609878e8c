// The program's SVG artwork on its windows: the splash logo drawn from its
// resource through the vector graphics layer.
#pragma once

// Registers the SVG steps of frame/ and the splash artwork loader.
void RegisterSvgArtwork();
