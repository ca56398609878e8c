// The display without a screen: monitors set by tests, virtual time,
// scripted input and PNG screenshots of the windows' surfaces. Every later
// window test runs on it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Monitors.h"

// Replaces the monitors (count 0 restores the default: one 1920 x 1080
// monitor with a work area of 1920 x 1040); the first primary one, else the
// first, is the primary monitor.
void PlatformSetOffscreenMonitors(const LMonitorInfo* monitors, int32_t count);

// Virtual time: timers are measured on a clock that stands still while any
// thread works, and jumps to the next due timer (or the end of a
// message-aware wait) once every thread with a queue would block. So a
// 15-second timer fires at once when idle, timers fire in due order, and a
// 5-second message-aware wait returns at once.
void PlatformStartVirtualTime(uint64_t startMs = 1000);
void PlatformStopVirtualTime();
bool PlatformVirtualTimeRunning();
uint64_t PlatformVirtualNow();
// Moves the virtual clock forward (never back).
void PlatformAdvanceVirtualTime(uint64_t ms);

// Scripted input: each step runs on the thread whose loop would block
// next, one step per blocking, so every step sees the effects of the last
// one handled. Steps run with virtual time or without it.
void PlatformScriptInput(std::function<void()> step);
void PlatformClearInputScript();
int32_t PlatformPendingInputSteps();

// Writes the surface of the window's top-level window as a PNG (8-bit
// RGBA, un-premultiplied), written anew and renamed over the path. Layered
// children are composed with their alpha. False without a surface or when
// writing fails.
bool PlatformSaveWindowScreenshot(PlatformWindow window, const char* path);
// The composed pixels as straight BGRA, rows of width * 4 bytes; false
// without a surface.
bool PlatformCaptureWindow(PlatformWindow window, uint8_t* pixels, int32_t width, int32_t height);
bool PlatformWindowSurfaceSize(PlatformWindow window, int32_t* width, int32_t* height);
