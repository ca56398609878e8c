// The preferences that more than one place of the main window and its
// panels needs: clip placement, preview layout, the sequence window, audio
// class colours and the screen-capture region. Every call reads the
// settings store afresh; only the A/B switch answers are kept for the run.
// A damaged value (text where a number belongs) reads as its default.
#pragma once

#include <cstdint>

#include "app/AppWindowHost.h"
#include "platform/Window.h"

// The integer value of the setting, or the default when it is missing,
// empty or not a decimal number.
int32_t ReadSettingIntOrDefault(const char16_t* section, const char16_t* name, int32_t defaultValue);

// Where an added clip goes: 0 start, 1 cursor, 2 end, 3 overlay at the
// cursor, 4 overlay at the start, 5 overlay at the end (4 and 5 only while
// the "Fawg" switch is on; 2 otherwise).
int32_t GetAddClipPosition();

void SetSilenceTrimming(bool on);
void SetNormalization(bool on);
void SetNoiseReduction(bool on);
void SetDereverb(bool on);

bool IsSingleClipPreview();
void SetSingleClipPreview(bool on);
bool IsCustomTabShown();
bool IsColorClassificationShown();
bool IsPreviewShowPrevNext(int32_t preview);
void SetPreviewShowPrevNext(int32_t preview, bool on);
bool IsSequenceWindowShown();
void SetShowSequenceWindow(bool on);

// The colour (0x00BBGGRR) of an audio class: 1 voice, 2 music, 6
// percussion, anything else other.
uint32_t GetAudioClassColor(int32_t audioClass);

// The label of the chosen capture area into an array of 260.
void GetScreenCaptureSelection(char16_t* out);
// The chosen capture rectangle moved into the virtual screen; the whole
// virtual screen and false when the stored one is empty or inverted.
bool GetScreenCaptureRect(LScreenRect* rect);
// The rule itself, for a given stored rectangle and virtual screen.
bool FitCaptureRect(const LScreenRect& stored, const LScreenRect& screen, LScreenRect* rect);

// The colour (0x00BBGGRR) with its luma scaled by 0.55, hue and chroma kept.
uint32_t DarkenColor(uint32_t color);

// The window chosen for capture: null when none was chosen, it is gone, or
// its title changed since; setting stores its title and handle.
PlatformWindow GetScreenCaptureWindow();
void SetScreenCaptureWindow(PlatformWindow window);

// A fresh cache file id whose file does not exist yet, 0 when none is found.
uint64_t NewCacheFileId();
// The cache folder joined with the id in lower-case hexadecimal (array of 260).
bool GetCacheFilePath(char16_t* out, uint64_t id);
