// EnhanceAudio: the offline run that turns a voice recording into a
// cleaned, levelled one: peak normalisation, dereverberation when the
// recording is reverberant, neural noisy-voice cleaning (skipped when its
// model is not installed), loudness normalisation, downward expansion,
// compression, a second loudness normalisation and a final limiter, written
// into the audio record the caller gives. Everything runs on the calling
// thread under the caller's progress sink.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LAudioInfo;
class LProgressSink;

// 0 done, 1 cancelled, 2 failed, or the first failing stage's code. The
// input reference is released when it returns.
int32_t EnhanceAudio(LProgressSink* progress, LAudioSourceRef input, LAudioInfo* output);

// Registers EnhanceAudio as the audio-enhance command's run.
void RegisterAudioEnhancement();

// Mixes the stream down to one channel, scores its reverberation and seeks
// it back to 0; *needed when the score + 0.05 reaches 0.9. A stream the
// analysis cannot score (silence, too short) needs none. 0 or 1 cancelled.
int32_t IsDereverbNeeded(LProgressSink* progress, const LAudioSourceRef& stream, bool* needed);
// Dereverberates the stream by amountDb into the record when it needs it,
// else copies it there unchanged; *applied tells which (may be null).
int32_t ApplyDereverbStage(LProgressSink* progress, const LAudioSourceRef& stream, float amountDb,
                           LAudioInfo* target, bool* applied);
// Pumps the stream to its end into a new cache entry that becomes the
// record's only segment.
int32_t RenderToAudioCache(LProgressSink* progress, const LAudioSourceRef& stream, LAudioInfo* target);

// The stages the last EnhanceAudio run of this thread skipped (tests and
// the command's message read them).
struct LEnhancementReport {
  bool dereverbApplied = false;
  bool voiceCleaned = false;
  bool modelMissing = false;
};
const LEnhancementReport& LastEnhancementReport();
