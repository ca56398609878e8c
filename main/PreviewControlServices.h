// The preview controls' start-up work: the tables of the frame display's
// resize and YUV conversion are made before the first frame arrives, and
// frame displays paint on the CPU path until the swap-chain presenter of
// the preview panels registers itself.
#pragma once

void RegisterPreviewControlServices();
