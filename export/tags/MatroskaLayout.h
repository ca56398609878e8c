// The layout of a Matroska or WebM file as the tag code meets it: the EBML
// header and its document type, the Segment with its SeekHead, top-level
// look-ups, the Segment size after elements moved, the SeekHead rewritten,
// and free Void space before the first Cluster.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "export/tags/EbmlElements.h"
#include "media/matroska/MatroskaEbml.h"  // the element ids


struct LEbmlDocHeader {
  LEbmlElement element;
  uint64_t version = 1, readVersion = 1, maxIdLength = 4, maxSizeLength = 8;
  char16_t docType[260] = {};
  uint64_t docTypeVersion = 1, docTypeReadVersion = 1;

  bool Read(LEbmlFile& file);
  bool IsValid() const;
};

struct LMatroskaSegment {
  LEbmlElement segment;
  LEbmlElement seekHead;
  std::vector<std::pair<uint32_t, int64_t>> seeks;  // id, absolute position
  bool isMatroska = false;

  int64_t FindTopLevel(uint32_t id, LEbmlFile& file);
  bool FixSize(LEbmlFile& file);
};

// The offset of the first 0x1A byte of the file.
bool FindEbmlStart(LEbmlFile& file, LEbmlElement* header);
// The EBML header, the document type ("matroska" or "webm"), the Segment
// and its SeekHead; false when the file is no Matroska or WebM file.
bool OpenMatroska(LEbmlFile& file, LEbmlDocHeader* header, LMatroskaSegment* segment);
void ReadSeekHead(LEbmlFile& file, LMatroskaSegment* segment);

// Seek entries to write: id and position relative to the Segment's data.
using LSeekEntries = std::vector<std::pair<uint32_t, int64_t>>;
void CollectSeekEntries(LSeekEntries* entries, LEbmlFile& file, const LMatroskaSegment& segment, bool addAttachments,
                        bool addChapters);
bool RewriteSeekHead(LEbmlFile& file, const LMatroskaSegment& segment, bool addAttachments, bool addChapters);
// A run of Void (and CRC-32) elements before the first Cluster that takes
// an element of dataSize with a four-byte id; the file is positioned there
// and slack is minus the bytes left over.
bool FindFreeSpace(LEbmlFile& file, int64_t segmentHeader, uint64_t dataSize, int64_t* slack);
