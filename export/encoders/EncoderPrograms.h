// Where the encoder programs built with this program are found: the folder
// of the running executable (a test points it at its build tree), else the
// installed-component look-up. Nothing is ever downloaded.
#pragma once

// The program's path into an array of kMaxPath; false (empty text) when it
// is not there. Names holding a path separator are refused.
bool FindEncoderProgram(const char16_t* name, char16_t* path);
// Null restores the executable's folder. The text is copied.
void SetEncoderProgramFolder(const char16_t* folder);
