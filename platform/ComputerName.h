// The name of this computer (GetComputerName's role).
#pragma once

// The host name as UTF-16 into an array of n characters (cut to fit,
// always terminated); false when it cannot be read (the text is empty).
bool PlatformGetComputerName(char16_t* out, int n);
