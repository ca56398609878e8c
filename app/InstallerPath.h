// The program's installation folder as the installer recorded it.
#pragma once

// Into an array of 260: the value "InstallerPath" of the section "Settings",
// the current user's, else the machine's; read once and kept. False when
// neither holds it.
bool GetInstallerPath(char16_t* out);
// Forgets the kept value, so the next call reads again (tests).
void ResetInstallerPathForTesting();
