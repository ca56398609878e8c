// Static controls as hyperlinks: underlined in the link colour, the hand
// under the mouse, and a left or right click that opens the link (web and
// mail addresses only) or, without a link, sends the control's click to its
// parent as WM_COMMAND.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

class LWindow;

// Links are kept and opened cut to this many characters.
inline constexpr int32_t kHyperlinkMax = 8193;
inline constexpr uint32_t kHyperlinkColour = 0xC00000;
inline constexpr uint32_t kDarkHyperlinkColour = 0xFFD9A0;

void MakeHyperlink(LWindow* window, int32_t id, const char16_t* link);
void SetHyperlinkTarget(LWindow* window, int32_t id, const char16_t* link);
// The link the control keeps ("" without one).
std::u16string HyperlinkTarget(PlatformWindow control);
// Only http, https and mailto addresses are opened: a link is text from
// outside (settings, downloaded notices), and other schemes or bare paths
// would start programs or open files.
bool IsOpenableLink(const std::u16string& link);

// Who opens links: start-up registers the desktop's launcher (which
// passes the address as one argument, never through a shell). Without one
// a click opens nothing.
using LLinkOpener = bool (*)(const char16_t* link);
void SetLinkOpenerHook(LLinkOpener opener);
LLinkOpener GetLinkOpenerHook();
