// Showing files in the file manager and fetching cloud placeholders.
#pragma once

#include <cstdint>

class LProgressSink;

// Opens the folder holding path in the file manager.
void RevealInExplorer(const char16_t* path);
// Called after opening a folder in the file manager failed; a second way
// exists only on the system the program was first made for, so here it
// does nothing.
void ExploreFolderFallback(const char16_t* folder);
// Downloads a cloud placeholder file before it is read. This system keeps no
// placeholders (cloud folders are synchronised or mounted whole), so after
// the sink shows what it would do the result is 2 unless cancelled (1).
void HydrateCloudFile(int32_t* result, LProgressSink* sink, const char16_t* path);
