// Dark static texts (owner-drawn text with a one-pixel shadow over a
// background colour), separators (two-line etched lines) and group boxes
// (a double frame with a shadowed caption that lets clicks through).
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/dark/DarkInstallers.h"

struct LMessageArgs;
struct LMessageHandlerData;

// A disabled static's colours from its enabled ones (0xRRGGBB): white text
// becomes 0x727272, a 0x303030 shadow 0x323232.
uint32_t DisabledStaticText(uint32_t rgb);
uint32_t DisabledStaticShadow(uint32_t rgb);

void SetDarkStaticColors(LWindowBase* window, int32_t id, uint32_t textColour, uint32_t shadowColour);
// background is 0xRRGGBB.
void SetDarkStaticBackground(LWindowBase* window, int32_t id, uint32_t background);
void SetDarkStaticStyle(LWindowBase* window, int32_t id, uint32_t textColour, uint32_t background,
                        uint32_t shadowColour);
void DarkThemeGroupBox(LWindowBase* window, int32_t id);
void DarkThemeVerticalSeparator(LWindowBase* window, int32_t id);

int64_t DrawDarkStatic(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t DrawDarkSeparator(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t DrawDarkVerticalSeparator(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t DarkGroupBoxProc(PlatformWindow box, uint32_t message, uint64_t wparam, int64_t lparam);
