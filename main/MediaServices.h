// Start-up wiring of the media readers: the component store and the audio
// library's sample converters, which media reaches through hooks because
// audio is its neighbour, not a folder below it.
#pragma once

void RegisterMediaServices();
