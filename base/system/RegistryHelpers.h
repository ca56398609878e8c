// Values the system reads and writes outside the settings sections: the
// uninstall entry's size, the browser and Internet Explorer answers, and the
// launchers of the volume control and the clipboard's rich text.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "platform/KeyStore.h"

// Browser kinds.
enum LBrowserKind : int32_t {
  kBrowserNone = 0,
  kBrowserOther = 1,
  kBrowserFirefox = 2,
  kBrowserChrome = 3,
  kBrowserInternetExplorer = 4,
  kBrowserEdge = 5,
};

// Sets "EstimatedSize" (a 32-bit number, in the caller's unit) of the
// program's uninstall entry below root; failures are ignored.
void SetUninstallEstimatedSize(LKeyRoot root, uint32_t size);

// The kind of the desktop's default web browser.
int32_t GetDefaultBrowserKind();
// The kind a browser's command or desktop entry names, compared without
// regard to case: Internet Explorer, Firefox, Chrome or Chromium, Edge; the
// empty text gives kBrowserNone, anything else kBrowserOther.
int32_t ClassifyBrowserCommand(const char16_t* command);

// The major version in "svcVersion" (or "Version") of the machine's
// "Software\Microsoft\Internet Explorer" key is at least major; false when
// neither is set, as on every Linux machine.
bool IsInternetExplorerVersionAtLeast(int32_t major);

// Process start-up lives above this library (processes and pipes); the
// function that starts a program and waits until it is idle (32 when it
// started, 0 otherwise) is registered here. Null removes it.
using LStartProcessFunction = int32_t (*)(const char16_t* commandLine, int32_t showState);
void SetStartProcessFunction(LStartProcessFunction function);

// Starts the desktop's volume control ("pavucontrol") shown normally; the
// start function's result, 0 when none is registered.
int32_t OpenVolumeControl();

// The clipboard belongs to the window layer; it registers a reader that
// copies the data of a named clipboard format. Null removes it.
using LClipboardFormatReader = bool (*)(const char* formatName, LStringA* out);
void SetClipboardFormatReader(LClipboardFormatReader reader);

// The clipboard's "Rich Text Format" data, up to its first NUL; false when
// the format is missing or cannot be read.
bool ReadClipboardRtf(LStringA* out);
