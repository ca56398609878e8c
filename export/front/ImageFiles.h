// Still images to and from files for the image sequence writer and the
// still sources, through the still-image front: a file decoded by its
// extension's codec, and a picture encoded to a file (written beside it,
// then renamed over it only when complete).
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "image/ImageSaveOptions.h"

// False (the buffer reset) when the file is missing, of an unknown type or
// cannot be decoded.
bool LoadImageFromFile(LImageBuffer* picture, const char16_t* path);

// type: the LImageFileType of the name's extension, which the front takes
// the codec from; options null: the type's defaults.
bool SaveImageToFile(const LImageBuffer& picture, const char16_t* path, int32_t type,
                     const LImageSaveOptions* options);
