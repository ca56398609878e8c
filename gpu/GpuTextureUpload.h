// A new texture holding an image's pixels on a chosen device: CPU images of
// formats 0, 8 and 13 are packed and uploaded, textures of other devices
// copied across.
#pragma once

class LGpuDevice;
class LGpuTexture;
struct LImageBuffer;
struct LImageFormat;

// Null when the format cannot be a texture or the device refuses. A source
// without a store gives a texture of its shape with undefined content.
LGpuTexture* CreateGpuTextureFromImage(LGpuDevice* device, const LImageBuffer& source);
// The device of an image's texture store, null for other stores.
LGpuDevice* GpuDeviceOfImage(const LImageBuffer& image);
// The image gets an empty texture of the template's format and size on the
// slot's device (filled by thread priority when empty); false when none.
bool AllocateImageOnGpu(LImageBuffer& image, LGpuDevice** slot, const LImageFormat& templateImage);
// Makes the image's store a texture on the device (copied across from
// another device, uploaded from CPU memory); true when it is there.
bool MoveImageToGpuDevice(LImageBuffer& image, LGpuDevice* device);
