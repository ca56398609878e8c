/*
 * Builds the record of a disc: opens the drive, reads its table of contents, makes one entry per
 * track with a generated name, then runs the lookups if the record asks for them. The entries must
 * exist before a lookup, which checks their number against the table and writes titles into them.
 */
#include "audio/cd/CdDiscInfo.h"

#include "audio/cd/CdLookup.h"
#include "base/optical/OpticalDrive.h"
#include "base/text/Format.h"

int32_t OpenCdDrive(LProgressSink* sink, uint8_t index, LOpticalDrive* drive) {
  if (sink && sink->IsCancelled()) return 1;
  if (index == kNoOpticalDrive || index >= GetOpticalDriveSet()->Count()) return 2;
  int32_t result = drive->Open(sink, index);
  return result == 0 ? 0 : result == 1 ? 1 : 2;
}

int32_t ReadCdTocOfDrive(LProgressSink* sink, LCdDiscInfo* info, LCdToc* toc) {
  LOpticalDrive drive;
  int32_t result = OpenCdDrive(sink, info->drive, &drive);
  if (result != 0) return result;
  result = ReadCdToc(sink, &drive, toc);
  info->trackCount = result == 0 ? toc->count : 0;
  return result;
}

void FillCdTrackEntries(LCdDiscInfo* info, const LCdToc& toc) {
  info->entries.assign(toc.count, LCdTrackEntry{});
  for (int32_t i = 0; i < toc.count; ++i) {
    LCdTrackEntry& entry = info->entries[i];
    const CdTocEntry& track = toc.entries[i];
    // A CD plays 75 sectors a second, so 15000 sectors give 200 seconds; a remainder is dropped.
    entry.seconds = track.length / 75;
    FormatToArrayArgs(entry.name, kCdTextUnits, u"Track %.2d", FormatArgs(i + 1).data());
    entry.number = i + 1;
    entry.firstSector = track.firstSector;
    entry.lastSector = track.firstSector + track.length - 1;
    entry.audio = track.audio;
    entry.defaultName = 1;
  }
}

int32_t LoadCdDiscInfo(LProgressSink* sink, LCdDiscInfo* info) {
  if (sink) {
    sink->SetText(u"Loading Table of Contents", 0);
    sink->SetText(u"Please Wait...", 1);
  }
  LCdToc toc;
  int32_t result = ReadCdTocOfDrive(sink, info, &toc);
  if (result != 0) return result;
  FillCdTrackEntries(info, toc);
  if (info->lookup != 1) return 0;
  // Any result but 0, a cancel included, goes on to the second lookup, whose code is then
  // returned; the entries stay filled even when it fails.
  if (LookupCdByDiscId(sink, info, toc) == 0) return 0;
  return LookupCdByToc(sink, info, toc);
}
