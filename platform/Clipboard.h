// The clipboard: one store of blocks, each under a format, that one thread
// at a time opens, empties and fills, or reads. Without a display it lives
// in the process; on the X11 display it is the CLIPBOARD selection, so other
// programs read what we put there and we read what they put there (text as
// UTF8_STRING, "Rich Text Format" as text/rtf, DIBs as image/bmp, registered
// formats under their own names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The standard formats; registered ones count from 0xC000.
constexpr uint32_t CF_TEXT = 1;
constexpr uint32_t CF_BITMAP = 2;
constexpr uint32_t CF_DIB = 8;
constexpr uint32_t CF_UNICODETEXT = 13;
constexpr uint32_t CF_DIBV5 = 17;

// The most we take from another program for one format.
constexpr size_t kClipboardForeignLimit = size_t{64} << 20;

// Opens the clipboard for the calling thread; false while it is open.
// owner is the window the caller acts for (0 for none).
bool PlatformOpenClipboard(uint64_t owner);
// Closes it; what was put there since it opened is offered from now on.
bool PlatformCloseClipboard();
bool PlatformIsClipboardOpen();
// Drops every format and makes the caller's program the owner (open only).
bool PlatformEmptyClipboard();

// Puts a copy of the bytes under the format (open only; replaces the
// format's old block). CF_UNICODETEXT is UTF-16 ending in a NUL unit.
bool PlatformSetClipboardData(uint32_t format, const void* data, size_t size);
// The block under the format (open only); CF_TEXT (UTF-8) and
// CF_UNICODETEXT are made from each other when only one is there.
bool PlatformGetClipboardData(uint32_t format, std::vector<uint8_t>* out);

int32_t PlatformCountClipboardFormats();
bool PlatformIsClipboardFormatAvailable(uint32_t format);
// The format after previous (0 starts; 0 at the end), in the order set.
uint32_t PlatformEnumClipboardFormats(uint32_t previous);
// The first of the list that is offered; 0 when nothing is offered at all,
// -1 when something is but none of these.
int32_t PlatformGetPriorityClipboardFormat(const uint32_t* formats, int32_t count);

// The format of the name, the same number for the same name (case-blind);
// 0 for an empty name.
uint32_t PlatformRegisterClipboardFormat(const char16_t* name);
uint32_t PlatformRegisterClipboardFormat(const char* utf8Name);
// The registered name of a format (UTF-8); false for standard formats.
bool PlatformGetClipboardFormatName(uint32_t format, std::string* name);

// Leaves the X11 selection (the thread serving it ends) and empties the
// store; the next open connects again when the X11 display is open.
void PlatformResetClipboard();
