// LTrackAudioSource: the sound of one audio track of a sequence: its clips
// placed in time, with fade-ins, audio transitions (crossfades, cuts in the
// middle) and overlaps cut at their middle, the track's volume and pan, and
// the per-track peak levels the track meters ask for while it plays.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/media/AudioSource.h"

class LProject;
class LTrack;
class LTrackClip;

// One clip of the track as the track stream plays it (frames on the timeline).
struct LTrackClipEntry {
  LTrackClipEntry* next = nullptr;
  LTrackClip* trackClip = nullptr;  // owned copy; null for entries made by tests
  LAudioSourceRef stream;           // open while the clip plays
  int64_t startFrame = 0;
  int64_t endFrame = 0;
  int64_t fadeInEnd = 0;     // = startFrame without a fade-in
  int64_t fadeOutStart = 0;  // = endFrame without a fade-out
  int64_t silentUntil = 0;   // frames before it are silent (a cut transition)
};

// The peak levels of one block, whole decibels (-127 silence) per channel.
struct LTrackLevelRecord {
  uint8_t channelCount = 0;
  int8_t levels[256];
  int64_t time = 0;  // milliseconds of stream time
};

inline constexpr int64_t kTrackLevelSlots = 1025;

class LTrackAudioSource : public LAudioSource {
 public:
  // Entries of the track's clips whose media clip is of a sound-carrying
  // type and whose background flag equals background.
  LTrackAudioSource(const LTrack& track, LProject* project, bool fastSpeed, int32_t rate, uint8_t channels,
                    bool background);
  // A track over entries already made (tests); takes the list.
  LTrackAudioSource(LTrackClipEntry* entries, int32_t rate, uint8_t channels);
  ~LTrackAudioSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override;
  // 4097 levels and 4098 gains for this track; other requests go to the
  // clip playing at the position.
  bool Control(int32_t request, void* data, int64_t extra) override;

  int64_t trackHandle = 0;
  std::atomic<float> leftGain{1.0f}, rightGain{1.0f};
  float multiChannelGain = 1.0f;
  LTrackClipEntry* entries = nullptr;

 protected:
  // Opens an entry's stream in the track's format; silence when it cannot.
  virtual LAudioSourceRef OpenEntry(LTrackClipEntry& entry);

 private:
  void FinishEntries();
  int64_t ReadClip(float* out, LTrackClipEntry* entry, int64_t index, int64_t count);
  void EnsureOpen(LTrackClipEntry& entry);
  void WriteLevels(const float* block, int64_t frames);

  LProject* project = nullptr;
  bool fastSpeed = false;
  int64_t position = 0;
  int64_t length = 0;
  float* scratch = nullptr;  // channels × 8192 for overlapping clips
  LTrackLevelRecord* ring = nullptr;
  std::atomic<int64_t> readIndex{0}, writeIndex{0};
  int64_t lastRecordTime = -40;
};
