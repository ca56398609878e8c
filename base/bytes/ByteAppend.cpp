/*
 * Appends through a temporary LMemoryWriter positioned at the buffer's length.
 */
#include "base/bytes/ByteAppend.h"

#include "base/bytes/ByteOrder.h"
#include "base/bytes/MemoryWriter.h"

bool AppendBytes(LStringA* buffer, const void* bytes, uint64_t n) {
  if (n == 0) return true;
  LMemoryWriter writer;
  writer.target = buffer;
  // One byte of capacity is withheld from the writer; the test keeps 0 from wrapping.
  writer.capacity = buffer->capacity ? buffer->capacity - 1 : 0;
  writer.position = buffer->length;
  return writer.Write(bytes, n) == n;
}

bool AppendRiffChunk(LStringA* buffer, uint32_t id, const void* data, uint32_t size) {
  uint8_t header[8];
  StoreLE32(header, id);
  StoreLE32(header + 4, size);
  static const uint8_t kPad = 0;
  // The size field excludes the pad: 5 data bytes occupy 14 in all.
  return AppendBytes(buffer, header, 8) && AppendBytes(buffer, data, size) &&
         ((size & 1) == 0 || AppendBytes(buffer, &kPad, 1));
}
