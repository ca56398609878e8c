// LWrappedTransitionRenderer: a renderer that owns one inner renderer and
// passes the format check and the render call on to it; without an inner
// renderer (it could not be made) it supports nothing and renders nothing.
#pragma once

#include <utility>

#include "transitions/TransitionRenderer.h"

class LWrappedTransitionRenderer : public LTransitionRenderer {
 public:
  explicit LWrappedTransitionRenderer(LTransitionRendererPtr inner) : inner_(std::move(inner)) {}
  bool SupportsPixelFormat(int32_t format) override { return inner_ && inner_->SupportsPixelFormat(format); }
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override {
    return inner_ && inner_->Render(out, a, b, progress);
  }
  LTransitionRenderer* Inner() const { return inner_.get(); }

 private:
  LTransitionRendererPtr inner_;
};
