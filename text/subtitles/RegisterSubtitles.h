// Start-up registration of the subtitle services the project model calls
// upward: the cue picture and the export's script head.
#pragma once

void RegisterSubtitleServices();
