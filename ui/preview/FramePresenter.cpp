/*
 * Keeps one process-wide factory in an atomic, so registering and creating may happen on different
 * threads.
 */
#include "ui/preview/FramePresenter.h"

#include <atomic>

namespace {
std::atomic<LFramePresenterFactory> gFactory{nullptr};
}

void RegisterFramePresenterFactory(LFramePresenterFactory factory) { gFactory = factory; }

LFramePresenter* CreateFramePresenter() {
  const LFramePresenterFactory factory = gFactory.load();
  return factory ? factory() : nullptr;
}
