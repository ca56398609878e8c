// The table of contents of an audio CD: read with READ TOC/PMA/ATIP, the
// full TOC (format 2) when the drive has the CD Read feature, else the plain
// one (format 0), so that an enhanced CD's last audio track ends at its own
// session's lead-out.
#pragma once

#include <cstdint>

class LOpticalDrive;
class LProgressSink;

struct CdTocEntry {
  int32_t firstSector;  // 75 sectors a second
  int32_t length;       // sectors up to the next track or the session's lead-out
  uint8_t audio;        // 1 audio, 0 data
};

// Entry [count] holds the lead-out's first sector.
struct LCdToc {
  CdTocEntry entries[256] = {};
  uint8_t count = 0;
};

// The TOC reply's allocation length.
inline constexpr uint32_t kCdTocReplyBytes = 2550;
// A CD holds tracks 1 to 99.
inline constexpr int32_t kCdMaxTracks = 99;

// Reads a READ TOC reply of format 0 or 2 (`size` bytes received) into the
// table: 0, or 2 for a reply without tracks.
int32_t ParseCdToc(int32_t format, const uint8_t* reply, uint32_t size, LCdToc* toc);
// Reads the TOC of an opened drive: 0, 1 cancelled, 2 failed.
int32_t ReadCdToc(LProgressSink* sink, LOpticalDrive* drive, LCdToc* toc);
