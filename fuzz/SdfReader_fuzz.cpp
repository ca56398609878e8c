// libFuzzer target: any bytes given to the lsdf reader end in a refusal or
// a walk of the tree, never in a crash, an overread or a huge allocation.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "SdfDump.h"
#include "base/formats/SdfItems.h"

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
  // The file's own kind, so that the walk is reached.
  uint32_t kind = size >= 10 ? LoadLE32(data + 6) : 0;
  std::string dump;
  if (reader.Open(kind)) SdfDumpChildren(&reader, reader.root, &dump);
  // The item walk over the same bytes: every step advances, so it ends.
  file.Seek(0);
  LSdfReader items(&file);
  if (items.Open(kind)) {
    LSdfChildIterator it(&items, items.root);
    LSdfFlagValue record;
    SdfReadItemValue(&record, &it);
  }
  return 0;
}
