// What the Load Audio CD dialog knows of the disc in a drive: its tracks
// from the TOC with generated names, and the album, artist, date and track
// names a metadata lookup put in their place.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cd/CdToc.h"

class LOpticalDrive;
class LProgressSink;

inline constexpr int kCdTextUnits = 260;

struct LCdTrackEntry {
  int32_t seconds = 0;
  char16_t name[kCdTextUnits] = {};  // "Track %.2d" until a lookup names it
  int32_t number = 0;                // 1-based
  int32_t firstSector = 0;
  int32_t lastSector = 0;
  char16_t secondText[kCdTextUnits] = {};
  uint8_t audio = 0;
  uint8_t defaultName = 1;  // 1 while the name is the generated one
};

struct LCdDiscInfo {
  uint8_t drive = 0;
  uint8_t lookup = 0;  // 1: ask the metadata service
  char16_t title[kCdTextUnits] = {};
  char16_t firstArtist[kCdTextUnits] = {};
  char16_t artist[kCdTextUnits] = {};
  char16_t date[kCdTextUnits] = {};
  char16_t reserved1[kCdTextUnits] = {};
  uint8_t trackCount = 0;
  char16_t reserved2[kCdTextUnits] = {};
  uint8_t lookupDone = 1;  // cleared by a successful lookup
  std::vector<LCdTrackEntry> entries;
};

// Finds the CD drive of that index and opens it: 0, 1 cancelled, 2 failed.
int32_t OpenCdDrive(LProgressSink* sink, uint8_t index, LOpticalDrive* drive);
// Opens the record's drive and reads its TOC into the table and the count.
int32_t ReadCdTocOfDrive(LProgressSink* sink, LCdDiscInfo* info, LCdToc* toc);
// One entry per track of the table.
void FillCdTrackEntries(LCdDiscInfo* info, const LCdToc& toc);
// TOC, entries and, when the record asks, the lookups (by disc identifier,
// then by TOC): 0, 1 cancelled, 2 failed.
int32_t LoadCdDiscInfo(LProgressSink* sink, LCdDiscInfo* info);
