// The program's cache folder and the background task that empties it.
#pragma once

// Into an array of 260: the folder named by "DefaultCacheFolder" of section
// "Settings" (else the temporary folder) joined with "RoduvidoCache", created
// when missing. False when the path does not fit or cannot be made.
bool GetCacheFolder(char16_t* out);

// The "-bgtask" role: with argument 2 equal to "delcache" (any letter case)
// deletes the cache folder with everything in it; anything else does nothing.
void RunBackgroundTask();
