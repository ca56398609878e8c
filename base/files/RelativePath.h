// Paths relative to a folder, as project files store the paths of their media.
#pragma once

// The path of target relative to folder (a folder's trailing separator is
// ignored) into an array of 260 characters: "Media/clip.mp4" for a file in
// the folder's subfolder Media, "../x/clip.mp4" for one beside it, "." for
// the folder itself; '/' separates. False, with the empty text, when the two
// have different roots (another drive) or the result does not fit.
bool MakeRelativePath(char16_t* out, const char16_t* folder, const char16_t* target);
