// LSoundClip: an audio file in the bins (clip type 5): the file clip's keys
// with the video it belongs to, the stream index and the background flag;
// it plays its decoded audio through its effect chain.
#pragma once

#include "project/clips/FileClip.h"

class LSoundClip : public LFileClip {
 public:
  LSoundClip() : LFileClip(kClipAudio) {}
  LSoundClip(const LSoundClip& other) = default;

  LClip* Clone() const override;
  LAudioSourceRef CreateAudioSource(LProject* project) override;
  void SetAudioInfo(const LAudioInfo& info) override { audioInfo = info; }
  // The saved record; its first cache entry gives "hclaw" and "lenclaw".
  void SetAudioCacheInfo(const LAudioInfo& info) override;
  // Full mode: the file keys, the linked video, the stream index and the
  // background flag. Description mode: only the file's name, size, time
  // and the stream index.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  // The linked video, the stream index and the background flag.
  void AppendOwnKeys(LStringA* text) const override;
  void ReadParams(const LParamMap& map) override;
  // "Audio channels" and "Audio sample rate (Hz)".
  void GetInfoName(int32_t index, LStringW* name) const override;
  void GetInfoValue(int32_t index, LStringW* value) const override;
};
