// The video and audio streams of a media file, listed through the readers
// that will open it (MP4, Matroska, the platform role, FFmpeg last), and the
// user's choice of audio stream in the "Select Stream" dialog when there is
// more than one.
#pragma once

#include <cstdint>
#include <string>

#include "media/containers/StreamInfo.h"

// The dialog lives with the window framework, above this folder: it runs
// modally on the parent window, on the interface thread only, and answers
// false without a parent, on another thread or on Cancel. *selection holds
// the current choice on entry and the chosen stream id after OK.
using LStreamSelectorRunner = bool (*)(uint64_t parentWindow, const char16_t* path, const LAudioStreamInfo* list,
                                       int32_t* selection);
void SetStreamSelectorHook(LStreamSelectorRunner runner);

// audioChoice: the caller's choice on entry, the stream chosen on return
// (restored when the dialog is not confirmed). True when the streams could
// be listed or the user confirmed the dialog.
bool ListMediaStreams(const char16_t* path, int32_t* videoChoice, int32_t* audioChoice, LVideoStreamInfo*& video,
                      LAudioStreamInfo*& audio, uint64_t parentWindow, bool showDialog);

// The dialog's texts: an item "Stream 2 (eng): 2 channel(s), 48000 Hertz"
// (number from 1; no language, or "und", without the parentheses), the
// "File Name: %s" and "Location: %s" lines of a path.
std::u16string FormatStreamItem(int32_t number, const LAudioStreamInfo& stream);
std::u16string StreamSelectorFileName(const char16_t* path);
std::u16string StreamSelectorLocation(const char16_t* path);
