#include "main/PreviewControlServices.h"

#include "frame/I420ToBgr24.h"
#include "frame/LinearResizeKernels.h"
#include "ui/preview/FramePresenter.h"

void RegisterPreviewControlServices() {
  (void)LinearResizeWeights();
  InitI420ClampTable();
  // No presenter yet: every frame display takes its scaled-copy path.
  RegisterFramePresenterFactory(nullptr);
}
