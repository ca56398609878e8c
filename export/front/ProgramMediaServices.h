// The program's media services for the layers below: the renderer's media
// source factory (stills through the image codecs as still sources,
// everything else through the media open chain) and the project model's clip
// services (pictures and their sizes through the image codecs, video lengths
// through the open chain, cached pictures and ids through the video cache,
// scaling through the scaling front). main() registers both at start-up.
#pragma once

void RegisterProgramMediaSources();
void RegisterProgramClipServices();
