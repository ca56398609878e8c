// The capture side of a sound card's mixer (the record mixer): its capture
// sources, named by their simple elements, and selecting one at a volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The capture sources of the card behind a capture PCM name ("default",
// "sysdefault:CARD=PCH", "hw:1,0" ...), at most 127; empty without a card.
void PlatformListCaptureSources(const char* pcmName, std::vector<std::string>* names);
// Switches capture on for source index (off for the others) and sets its
// capture volume to volume / 65535 of its range; false when there is no
// such source.
bool PlatformSelectCaptureSource(const char* pcmName, int32_t index, uint16_t volume);
