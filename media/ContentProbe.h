// Quick tests of what a file is before a reader is chosen: video file
// extensions, ISO base media files, animated GIF and animated WebP. The
// content probes read a few bytes through the buffered file and close it.
#pragma once

// The extension with its dot (".mp4"), compared case-insensitively with the
// video extensions media import knows.
bool IsVideoFileExtension(const char16_t* extension);

// The file holds "ftyp" at bytes 4 to 7 (and so is at least 8 bytes long).
bool IsIsoMediaFile(const char16_t* path);

// A GIF holding a graphic control extension whose disposal method is 1, 2
// or 3 right before an image descriptor.
bool IsAnimatedGifFile(const char16_t* path);

// A WebP whose "VP8X" chunk has the animation flag and is followed (after an
// ICC profile chunk, when its flag is set) by an "ANIM" chunk.
bool IsAnimatedWebPFile(const char16_t* path);
