/*
 * Installs the cue renderer and the script-head writer as callbacks; each setter call stands on
 * its own.
 */
#include "text/subtitles/RegisterSubtitles.h"

#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleStream.h"
#include "text/subtitles/SsaFile.h"
#include "text/subtitles/SubtitleCuePicture.h"

void RegisterSubtitleServices() {
  SetSubtitleCueRenderer(RenderSubtitleCue);
  SetSsaHeaderWriter(WriteSsaExportHeader);
}
