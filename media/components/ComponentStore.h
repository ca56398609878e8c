// The component store's look-up half: names of install-on-demand components
// mapped to Debian's shared libraries and to the helper programs built with
// this program and installed beside it. Nothing is ever downloaded.
#pragma once

#include <cstddef>

// The FFmpeg libraries the "ffmpeg23x64" component stands for, in the order
// the binding loads them; each name is a library of FindComponentLibrary.
inline constexpr const char16_t* kFfmpegComponentLibraries[] = {u"avutil", u"swscale", u"swresample", u"avcodec",
                                                                u"avformat"};

// The component's file into an array of kMaxPath: for "ffmpeg23x64" Debian's
// libavcodec (so the folder holds the other libraries); for "turbojpegx64"
// Debian's libturbojpeg.so.0; for a helper program
// ("aacdec3", "a52dec3", "amrdec2", and the encoder programs "x264enc7x64",
// "x265enc3x64", "aacenc3", "mp3el2", "amrenc2", and the audio opener's decoder
// components "oggdec" to "wavpackdec", which are names of one "audiodec") the
// program in the install folder. False,
// with the empty text, for an unknown name or a file that is not there.
bool FindStoredComponent(const char16_t* name, char16_t* path);

// One library of a library component ("avcodec", "avformat", "avutil",
// "swscale", "swresample" of "ffmpeg23x64") into an array of kMaxPath; the
// sonames are those of FFmpeg 5.1, the generation our headers declare.
bool FindComponentLibrary(const char16_t* component, const char16_t* library, char16_t* path);
// The same as a Linux path (UTF-8) into n bytes, ready for dlopen.
bool FindComponentLibraryNative(const char16_t* component, const char16_t* library, char* path, size_t n);

// The folder the helper programs are taken from: by default the running
// executable's folder; a test points it at its build tree (null: back to the
// default). The text is copied.
void SetComponentProgramFolder(const char16_t* folder);

// Serves FindInstalledComponent and EnsureComponentInstalled from this store
// (names it does not know go on to the installed-program rule). The program's
// start-up and the tests that need the helper programs call it.
void InstallComponentStore();
