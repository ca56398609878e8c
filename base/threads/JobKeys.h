// The keys that identify the work of queued and running jobs, with the
// equality rules the queues' duplicate checks use.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LJobKey {
 public:
  enum class Kind : uint8_t { kJobId, kAudioAnalysis, kThumbnail };

  explicit LJobKey(Kind kind) : kind(kind) {}
  virtual ~LJobKey() = default;
  LJobKey(const LJobKey&) = delete;
  LJobKey& operator=(const LJobKey&) = delete;

  // Whether both name the same work; keys of different kinds never do.
  virtual bool Equals(const LJobKey& other) const = 0;
  // Whether a queued job of this key duplicates the other's work.
  virtual bool SameQueuedWork(const LJobKey& other) const { return Equals(other); }

  const Kind kind;
};

// An export job: its job id.
class LJobIdKey final : public LJobKey {
 public:
  explicit LJobIdKey(uint64_t id) : LJobKey(Kind::kJobId), id(id) {}
  bool Equals(const LJobKey& other) const override;

  uint64_t id;
};

// Audio analysis of one stream of a media file, optionally with an identity
// of the file's content. Equal: both identities when both have one, else the
// same path (character for character) and stream. Duplicated in the queue:
// the same path and stream.
class LAudioAnalysisKey final : public LJobKey {
 public:
  LAudioAnalysisKey() : LJobKey(Kind::kAudioAnalysis) {}
  bool Equals(const LJobKey& other) const override;
  bool SameQueuedWork(const LJobKey& other) const override;

  LStringW path;
  int32_t stream = 0;
  bool hasIdentity = false;
  uint64_t identity = 0;
};

// A thumbnail of a clip, optionally of one variant. Equal: the same clip and,
// when both have a variant, the same variant. Duplicated in the queue: the
// same clip and the same variant (or both without one).
class LThumbnailKey final : public LJobKey {
 public:
  LThumbnailKey(const void* clip, bool hasVariant, uint8_t variant)
      : LJobKey(Kind::kThumbnail), clip(clip), hasVariant(hasVariant), variant(variant) {}
  bool Equals(const LJobKey& other) const override;
  bool SameQueuedWork(const LJobKey& other) const override;

  const void* clip;
  bool hasVariant;
  uint8_t variant;
};
