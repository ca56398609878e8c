// libFuzzer target: any bytes given to the lsdf reader end in a refusal or
// a walk of the tree, never in a crash, an overread or a huge allocation.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "base/BufferedFile.h"
#include "base/SdfReader.h"
#include "base/Strings.h"

namespace {

// Owners descend only into containers they know; the walk stops at a depth
// no real file reaches.
constexpr int kMaxDepth = 64;

void Walk(LSdfReader* reader, const LSdfChunk& parent, int depth) {
  for (LSdfChildIterator it(reader, parent); SdfChildValid(&it); reader->NextChild(&it)) {
    const LSdfChunk& c = it.child;
    uint8_t b;
    int32_t i;
    int64_t l;
    float f;
    double d;
    LStringA s;
    switch (c.type) {
      case kSdfContainer:
        if (depth < kMaxDepth) Walk(reader, c, depth + 1);
        SdfSkipItem(&it);
        break;
      case kSdfByte: SdfReadByte(&it, &b); break;
      case kSdfInt32: SdfReadInt32Value(&it, &i); break;
      case kSdfInt64: SdfReadInt64(&it, &l); break;
      case kSdfFloat: SdfReadFloat(&it, &f); break;
      case kSdfDouble: SdfReadDouble(&it, &d); break;
      case kSdfString: SdfReadString(&it, &s); break;
      default: SdfSkipItem(&it); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("sdf", 0);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  LBufferedFile file;
  file.file = fd;  // the buffered file closes it
  file.Seek(0);
  LSdfReader reader(&file);
  // Any kind: the file's own, so that the walk is reached.
  uint32_t kind = size >= 10 ? LoadLE32(data + 6) : 0;
  if (reader.Open(kind)) Walk(&reader, reader.root, 0);
  return 0;
}
