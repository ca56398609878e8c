/*
 * Supplies the answers that do not depend on audio or video and routes the stream messages to the
 * frame queue.
 */
#include "media/mediafoundation/LavcTransformBase.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "base/text/Format.h"
#include "base/text/Strings.h"

LLavcTransformBase::~LLavcTransformBase() { avcodec_free_context(&context_); }

int32_t LLavcTransformBase::GetStreamIds(uint32_t* input, uint32_t* output) {
  *input = *output = 0;
  return kMfNotImplemented;
}

int32_t LLavcTransformBase::GetFriendlyName(char16_t* out, uint32_t n) {
  LStringW name;
  AppendFormatString(&name, u"libavcodec %s", FormatArgs(codec_->name).data());
  if (out && n) CopyStringTo(out, name, n);
  // The full length is returned even when nothing was copied or the name was cut.
  return static_cast<int32_t>(name.length);
}

int32_t LLavcTransformBase::GetInputAvailableType(uint32_t index, LMfMediaType* type) {
  if (index > 0) return kMfNoMoreTypes;
  type->subtype = subtype_;
  return kMfOk;
}

int32_t LLavcTransformBase::ProcessMessage(LMfMessage message) {
  // Without an open decoder there is nothing to flush or drain, but the start notice is harmless
  // and accepted.
  if (!context_) return message == kMfMessageStartOfStream ? kMfOk : kMfTypeNotSet;
  if (message == kMfMessageFlush) queue_.Flush(context_);
  if (message == kMfMessageDrain) queue_.Drain(context_);
  return kMfOk;
}
