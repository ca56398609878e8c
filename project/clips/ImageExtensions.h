// Recognising picture files by their extension.
#pragma once

// The extension of a path: the text after the last '.' that follows the last
// '/' or '\', lower-cased (ASCII), at most 259 characters, into an array of
// 260; empty when there is none.
void GetLowerExtension(const char16_t* path, char16_t* extension);

// Whether the path names a still image that may carry transparency: "png",
// "bmp", "gif", "webp", "tga", "ico", "icns", "tif", "tiff", "dds", "dib".
bool IsStillImageExtension(const char16_t* path);
