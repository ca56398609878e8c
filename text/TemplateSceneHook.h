// What title rendering needs of the template scenes (the Animation title
// type): a scene of a template type, loaded from the clip's template data
// and drawn as a stream for a duration. The template scene subsystem
// registers the maker; until it does, Animation titles render nothing.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "frame/FrameSource.h"

class LTemplateSceneMaker {
 public:
  virtual ~LTemplateSceneMaker() = default;
  // The scene of the type with its parameters loaded from the data, drawn
  // for durationMs at the format; the null source when the parameters do
  // not load or memory runs out.
  virtual LFrameSourcePtr CreateSceneSource(int32_t templateType, const LStringMap& data, int64_t durationMs,
                                            const LVideoFormat& format) = 0;
};

// Registration (null removes; the caller keeps ownership).
void SetTemplateSceneHook(LTemplateSceneMaker* maker);
LTemplateSceneMaker* GetTemplateSceneHook();

// Template types 0 to 16 and 30 to 55 have scenes.
bool IsTemplateSceneType(int32_t templateType);
