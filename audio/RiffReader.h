// LRiffReader: the walk over the chunks of a RIFF file that looks for one
// chunk of a given identifier and form type (a "RIFF" chunk of form "WAVE",
// a "LIST" of form "INFO").
#pragma once

#include <cstdint>

#include "platform/File.h"

class LRiffReader {
 public:
  // The file stays the caller's; the walk starts at `start`.
  LRiffReader(LFileHandle file, const char id[4], const char form[4], uint64_t start = 0);

  // Reads the chunk header at the current position. When its identifier is
  // the wanted one and the next four bytes are the wanted form type, records
  // the chunk (start = its header, end = start + 8 + size rounded up to
  // even), stays inside it after the form type and answers true. Otherwise
  // skips the chunk and answers false; at the end of the file `ended` is set.
  bool FindChunk();

  uint64_t position = 0;
  uint64_t chunkStart = 0;
  uint64_t chunkEnd = 0;
  bool ended = false;

 private:
  LFileHandle file;
  char wantedId[4];
  char wantedForm[4];
};
