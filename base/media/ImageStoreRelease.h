// Base code that holds image buffers must release their pixel stores, but
// the image buffer lives in frame/, above base. The image-buffer layer
// registers LImageBuffer::FreeStore here at start-up; tests register a double.
#pragma once

struct LImageBuffer;

using ImageStoreReleaseHook = void (*)(LImageBuffer* buffer);
void SetImageStoreReleaseHook(ImageStoreReleaseHook hook);

// Releases the buffer's pixel store through the hook (nothing when none is
// registered); the buffer record itself stays with its owner.
void ReleaseImageStore(LImageBuffer* buffer);
