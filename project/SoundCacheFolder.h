// The folder of the sound analysis cache (waveform and analysis files of
// the project's sounds): inside the program's cache folder, handed to the
// audio analysis cache, which the audio subsystem registers here.
#pragma once

class LSoundAnalysisCache {
 public:
  virtual ~LSoundAnalysisCache() = default;
  // Makes the folder the cache's own (its in-memory table is cleared when
  // the folder changes).
  virtual void SetFolder(const char16_t* folder) = 0;
  // Moves the cache's files from its current folder there, then uses it.
  virtual void MoveToFolder(const char16_t* folder) = 0;
};

// Registers the cache (null removes it); the caller keeps ownership.
void SetSoundAnalysisCache(LSoundAnalysisCache* cache);

// "RoduvidoSoundCache" in the program's cache folder, created when missing,
// becomes the cache's folder; when an older copy of the folder exists in
// the temporary folder, the cache moves its files over. The folder goes to
// out (an array of 260); false when the name cannot be formed.
bool SetUpSoundCacheFolder(char16_t* out);
