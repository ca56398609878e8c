#include "media/mediafoundation/MfParameterSets.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {


uint64_t ReadLength(const uint8_t* p, int32_t n) {
  uint64_t v = 0;
  for (int32_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Walks count units of a 16-bit length and their bytes from *at: each kept
// one is written as 00 00 01 and its bytes (out null: only counted into
// *written). False when a unit runs past the record.
bool WalkUnits(const uint8_t* data, uint64_t size, uint64_t* at, uint32_t count, bool keep, uint8_t* out,
               uint64_t* written) {
  for (uint32_t i = 0; i < count; ++i) {
    if (*at + 2 > size) return false;
    uint64_t n = LoadBE16(data + *at);
    if (*at + 2 + n > size) return false;
    if (keep && out) {
      out[*written] = 0;
      out[*written + 1] = 0;
      out[*written + 2] = 1;
      std::memcpy(out + *written + 3, data + *at + 2, n);
    }
    if (keep) *written += 3 + n;
    *at += 2 + n;
  }
  return true;
}

// An avcC's SPS and then PPS units.
bool WalkAvcc(const uint8_t* data, uint64_t size, uint8_t* out, uint64_t* total) {
  uint64_t at = 5, written = 0;
  for (int list = 0; list < 2; ++list) {
    if (at >= size) return false;
    uint32_t count = list == 0 ? data[at] & 0x1F : data[at];
    ++at;
    if (!WalkUnits(data, size, &at, count, true, out, &written)) return false;
  }
  *total = written;
  return true;
}

// An hvcC's arrays: VPS, SPS and PPS kept, others skipped.
bool WalkHvcc(const uint8_t* data, uint64_t size, uint8_t* out, uint64_t* total) {
  uint32_t arrays = data[22];
  uint64_t at = 23, written = 0;
  for (uint32_t a = 0; a < arrays; ++a) {
    if (at + 3 > size) return false;
    uint32_t type = data[at] & 0x3F;
    uint32_t count = LoadBE16(data + at + 1);
    if (count < 1 || count > 1000) return false;
    at += 3;
    if (!WalkUnits(data, size, &at, count, type == 32 || type == 33 || type == 34, out, &written)) return false;
  }
  *total = written;
  return true;
}

// Measures first, then writes into a block of exactly that size: every unit
// grows by its start code, so the output is never sized from the input.
bool Convert(bool (*walk)(const uint8_t*, uint64_t, uint8_t*, uint64_t*), const uint8_t* data, uint64_t size,
             LAnnexBBlock* out) {
  uint64_t total = 0;
  if (!walk(data, size, nullptr, &total)) return false;
  if (total == 0) return true;
  out->data = static_cast<uint8_t*>(CheckedMalloc(total));
  if (!out->data) return false;
  uint64_t written = 0;
  walk(data, size, out->data, &written);
  out->size = written;
  return true;
}

}  // namespace

void LAnnexBBlock::Free() {
  CheckedFree(data);
  data = nullptr;
  size = 0;
}

int32_t AvccNalLengthSize(const uint8_t* data, uint64_t size) {
  return data && size > 4 ? (data[4] & 3) + 1 : 0;
}

int32_t HvccNalLengthSize(const uint8_t* data, uint64_t size) {
  return data && size > 21 ? (data[21] & 3) + 1 : 0;
}

bool ConvertAvccToAnnexB(const uint8_t* data, uint64_t size, LAnnexBBlock* out) {
  out->Free();
  if (!data || size <= 6) return false;
  return Convert(WalkAvcc, data, size, out);
}

bool ConvertHvccToAnnexB(const uint8_t* data, uint64_t size, LAnnexBBlock* out) {
  out->Free();
  if (!data || size <= 22) return false;
  return Convert(WalkHvcc, data, size, out);
}

uint64_t AnnexBPacketSize(const uint8_t* data, uint64_t size, int32_t nalLengthSize, uint64_t parameterSetBytes) {
  if (!data || (nalLengthSize != 1 && nalLengthSize != 2 && nalLengthSize != 4)) return 0;
  uint64_t at = 0, total = parameterSetBytes;
  while (at < size) {
    if (size - at < static_cast<uint64_t>(nalLengthSize)) return 0;
    uint64_t n = ReadLength(data + at, nalLengthSize);
    at += nalLengthSize;
    if (n > size - at) return 0;  // a length running past the packet
    at += n;
    total += 4 + n;
  }
  return total;
}

uint64_t WriteAnnexBPacket(const uint8_t* data, uint64_t size, int32_t nalLengthSize, const uint8_t* parameterSets,
                           uint64_t parameterSetBytes, uint8_t* out, uint64_t capacity) {
  uint64_t need = AnnexBPacketSize(data, size, nalLengthSize, parameterSets ? parameterSetBytes : 0);
  if (need == 0 || need > capacity) return 0;
  uint64_t written = 0;
  if (parameterSets && parameterSetBytes) {
    std::memcpy(out, parameterSets, parameterSetBytes);
    written = parameterSetBytes;
  }
  for (uint64_t at = 0; at < size;) {
    uint64_t n = ReadLength(data + at, nalLengthSize);
    at += nalLengthSize;
    static constexpr uint8_t kStart[4] = {0, 0, 0, 1};
    std::memcpy(out + written, kStart, 4);
    std::memcpy(out + written + 4, data + at, n);
    written += 4 + n;
    at += n;
  }
  return written;
}
