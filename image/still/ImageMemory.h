// Images held in memory: decoding a block, encoding into a growing block,
// and the memory type codes those entry points take.
#pragma once

#include <cstdint>

#include "image/ImageSaveOptions.h"

class LStringA;
struct LImageBuffer;

// Memory type codes: 0 JPEG, 1 BMP, 2 GIF, 3 PCX, 4 PNG, 5 PNM, 6 PBM,
// 7 PGM, 8 PPM, 9 PSD, 10 Sun raster, 11 SVG, 12 TGA, 13 TIFF, 14 WebP,
// 16 WBMP; 15 and every other value have no file type.
using LMemoryImageType = int32_t;
inline constexpr LMemoryImageType kMemoryImageJpeg = 0;
inline constexpr LMemoryImageType kMemoryImageBmp = 1;
inline constexpr LMemoryImageType kMemoryImageGif = 2;
inline constexpr LMemoryImageType kMemoryImagePng = 4;

// The LImageFileType of a memory code, or -1.
int32_t MapMemoryImageType(LMemoryImageType code);

// The reader's bit depth on success, 0 on failure; a code without a file
// type or an empty block returns 0 without touching the destination.
int32_t LoadImageFromMemory(LImageBuffer& destination, const void* data, uint64_t size, LMemoryImageType code);

// The block is emptied and receives the encoded file. A failed encode
// leaves it empty, never a partial picture; so does a code without a file
// type.
void SaveImageToMemory(const LImageBuffer& source, LStringA& block, LMemoryImageType code,
                       const LImageSaveOptions& options);

// The PNG file of an image into the block (empty on failure), with the
// default save options.
void EncodeImageAsPng(const LImageBuffer& image, LStringA& block);
