/*
 * Builds two renderers of the same sequence that differ in the view option alone and pairs them.
 */
#include "render/StereoSequenceSource.h"

#include "base/containers/CheckedAlloc.h"
#include "render/SequenceFrameSource.h"
#include "render/StereoViewPairSource.h"

LFrameSourcePtr CreateStereoSequenceSource(const LSequence& sequence, const LProject& project,
                                           const LVideoFormat& wanted, const LSequenceSourceOptions& options,
                                           int32_t outputLayout) {
  LSequenceSourceOptions eye = options;
  eye.view = 1;
  LFrameSourcePtr left(CheckedNew<LSequenceFrameSource>(sequence, project, wanted, eye));
  eye.view = 0;
  LFrameSourcePtr right(CheckedNew<LSequenceFrameSource>(sequence, project, wanted, eye));
  // The right view is passed first because the factory takes the second view before the first;
  // left thus supplies format and length.
  return CreateStereoViewPairSource(right, left, outputLayout);
}
