/*
 * Compares job keys, testing the kind first because the downcast is valid only between keys of one
 * kind.
 */
#include "base/threads/JobKeys.h"

bool LJobIdKey::Equals(const LJobKey& other) const {
  return other.kind == kind && static_cast<const LJobIdKey&>(other).id == id;
}

bool LAudioAnalysisKey::Equals(const LJobKey& other) const {
  if (other.kind != kind) return false;
  const auto& o = static_cast<const LAudioAnalysisKey&>(other);
  // Two identities decide alone: the same content under another path is equal, and one path with
  // differing identities is not.
  if (hasIdentity && o.hasIdentity) return identity == o.identity;
  return SameQueuedWork(other);
}

bool LAudioAnalysisKey::SameQueuedWork(const LJobKey& other) const {
  if (other.kind != kind) return false;
  const auto& o = static_cast<const LAudioAnalysisKey&>(other);
  return stream == o.stream && path.Equals(o.path);
}

bool LThumbnailKey::Equals(const LJobKey& other) const {
  if (other.kind != kind) return false;
  const auto& o = static_cast<const LThumbnailKey&>(other);
  if (clip != o.clip) return false;
  // A key without a variant equals every variant of its clip, though variants 1 and 2 do not equal
  // each other.
  return !(hasVariant && o.hasVariant) || variant == o.variant;
}

bool LThumbnailKey::SameQueuedWork(const LJobKey& other) const {
  if (other.kind != kind) return false;
  const auto& o = static_cast<const LThumbnailKey&>(other);
  return clip == o.clip && hasVariant == o.hasVariant && (!hasVariant || variant == o.variant);
}
