// The clipboard's Unicode text read into a wide string.
#pragma once

class LStringW;

// Opens the clipboard, takes CF_UNICODETEXT and, when it holds more than one
// byte, replaces the string's text by it (up to the block's last unit or its
// first NUL, whichever comes first). True when the string was set; the
// clipboard is closed again in every case.
bool ReadClipboard(LStringW* text);
