/*
 * Converts H.264 and H.265 data between the length-prefixed form of container files and the
 * start-code form of Annex B. DecoderConfigToAnnexB unpacks the parameter sets and reports the
 * length size; LengthPrefixedToAnnexB needs both to convert the packets that follow.
 * AnnexBLengthPrefixedSize works the other way and only measures. Lengths read from the input are
 * checked against the bytes left before they are used.
 */
#include "export/jobs/NalConversion.h"

#include "base/bytes/ByteOrder.h"

namespace {

bool PutUnit(LPacketBuffer* out, const uint8_t* unit, uint64_t size, bool longStartCode) {
  static const uint8_t kStart[4] = {0, 0, 0, 1};
  return out->Append(longStartCode ? kStart : kStart + 1, longStartCode ? 4 : 3) && out->Append(unit, size);
}

bool AvcConfigToAnnexB(const uint8_t* c, uint64_t length, LPacketBuffer* out, int32_t* nalLengthSize) {
  // Seven bytes are the least a record can have: five fixed ones and the two list counts. The
  // reserve covers the growth, as each 2-byte length becomes a 3-byte start code, one byte more
  // for at most 31 + 255 units.
  if (length < 7 || !out->Reserve(length + 1000)) return false;
  uint64_t pos = 5;
  for (int list = 0; list < 2; ++list) {
    if (pos >= length) return false;
    // The first list holds the SPS, counted in the low five bits only; the second holds the PPS
    // and uses the whole byte.
    int count = list == 0 ? (c[pos] & 0x1F) : c[pos];
    ++pos;
    for (int i = 0; i < count; ++i) {
      if (pos + 2 > length) return false;
      uint64_t size = LoadBE16(c + pos);
      pos += 2;
      // The check above keeps pos within length, so this subtraction cannot wrap.
      if (size > length - pos) return false;
      if (!PutUnit(out, c + pos, size, false)) return false;
      pos += size;
    }
  }
  *nalLengthSize = (c[4] & 3) + 1;
  return true;
}

bool HevcConfigToAnnexB(const uint8_t* c, uint64_t length, LPacketBuffer* out, int32_t* nalLengthSize) {
  // The fixed part takes 23 bytes, and the last of them is the number of arrays.
  if (length < 23 || !out->Reserve(length + 1000)) return false;
  int arrays = c[22];
  if (arrays == 0) return false;
  uint64_t pos = 23;
  for (int a = 0; a < arrays; ++a) {
    if (pos + 3 > length) return false;
    int type = c[pos] & 0x3F;
    uint32_t count = LoadBE16(c + pos + 1);
    pos += 3;
    if (count == 0 || count > 1000) return false;
    // Types 32, 33 and 34 are VPS, SPS and PPS. Units of other types are not written but still
    // stepped over, so that pos reaches the next array.
    bool wanted = type == 32 || type == 33 || type == 34;
    for (uint32_t i = 0; i < count; ++i) {
      if (pos + 2 > length) return false;
      uint64_t size = LoadBE16(c + pos);
      pos += 2;
      if (size > length - pos) return false;
      if (wanted && !PutUnit(out, c + pos, size, true)) return false;
      pos += size;
    }
  }
  *nalLengthSize = (c[21] & 3) + 1;
  return true;
}

// The position of the next start code at or after pos (its first zero), or
// length; *codeLength receives 3 or 4.
uint64_t FindStartCode(const uint8_t* d, uint64_t length, uint64_t pos, int* codeLength) {
  for (uint64_t i = pos; i + 3 <= length; ++i) {
    if (d[i] != 0 || d[i + 1] != 0) continue;
    if (d[i + 2] == 1) {
      *codeLength = 3;
      // A zero just before makes it a 4-byte code, but only from pos on, as earlier bytes belong
      // to what the caller has passed. For 00 00 00 01 from 0, the match at 1 is reported as
      // position 0, length 4.
      if (i > pos && d[i - 1] == 0) {
        *codeLength = 4;
        return i - 1;
      }
      return i;
    }
  }
  *codeLength = 0;
  return length;
}

}  // namespace

bool DecoderConfigToAnnexB(int32_t codec, const uint8_t* config, uint64_t length, LPacketBuffer* out,
                           int32_t* nalLengthSize) {
  out->length = 0;
  if (!config || length == 0) return false;
  // A configuration record starts with version 1, whereas a start code starts with 0.
  if (config[0] != 1) {
    *nalLengthSize = 0;
    return out->Append(config, length);
  }
  bool ok = false;
  if (codec == kNalCodecH264) ok = AvcConfigToAnnexB(config, length, out, nalLengthSize);
  else if (codec == kNalCodecH265) ok = HevcConfigToAnnexB(config, length, out, nalLengthSize);
  // A record that breaks off midway may have written some units already; they are discarded.
  if (!ok) out->length = 0;
  return ok;
}

// Works in two passes: the first checks every length and adds up the output size, the second
// writes. A malformed packet is thus refused before the buffer is changed.
bool LengthPrefixedToAnnexB(int32_t nalLengthSize, const LStreamPacket& packet, const uint8_t* parameterSets,
                            uint64_t parameterSetsLength, LPacketBuffer* buffer, LStreamPacket* out) {
  if (!packet.data || packet.size <= 0 || nalLengthSize < 1 || nalLengthSize > 4) return false;
  const uint8_t* d = packet.data;
  uint64_t size = static_cast<uint64_t>(packet.size);
  uint64_t total = packet.IsKeyFrame() && parameterSets ? parameterSetsLength : 0;
  for (uint64_t pos = 0; pos < size;) {
    if (size - pos < static_cast<uint64_t>(nalLengthSize)) return false;
    uint64_t unit = 0;
    for (int i = 0; i < nalLengthSize; ++i) unit = (unit << 8) | d[pos + i];
    pos += nalLengthSize;
    if (unit == 0 || unit > size - pos) return false;
    // Every length field becomes a 4-byte start code: with 2-byte lengths, units of 5 and 10 bytes
    // grow from 19 to 23 bytes.
    total += 4 + unit;
    pos += unit;
  }
  buffer->length = 0;
  // The total counts everything appended below, so those appends stay within the reserved room.
  if (!buffer->Reserve(total)) return false;
  if (packet.IsKeyFrame() && parameterSets) buffer->Append(parameterSets, parameterSetsLength);
  static const uint8_t kStart[4] = {0, 0, 0, 1};
  for (uint64_t pos = 0; pos < size;) {
    uint64_t unit = 0;
    for (int i = 0; i < nalLengthSize; ++i) unit = (unit << 8) | d[pos + i];
    pos += nalLengthSize;
    buffer->Append(kStart, 4);
    buffer->Append(d + pos, unit);
    pos += unit;
  }
  out->CopyTimingFrom(packet);
  out->data = buffer->bytes;
  out->size = static_cast<int64_t>(buffer->length);
  // The bytes belong to buffer, so out is valid only until buffer is refilled or released.
  out->owned = nullptr;
  return true;
}

int64_t AnnexBLengthPrefixedSize(const uint8_t* data, uint64_t length) {
  if (!data || length == 0) return 0;
  int code = 0;
  uint64_t start = length >= 3 ? FindStartCode(data, length, 0, &code) : length;
  // No start code was found, so the data counts as it stands, without any added length field.
  if (code == 0) return static_cast<int64_t>(length);
  int64_t total = 0;
  while (start < length) {
    uint64_t unitBegin = start + code;
    int nextCode = 0;
    uint64_t next = FindStartCode(data, length, unitBegin, &nextCode);
    uint64_t unitEnd = next;
    while (unitEnd > unitBegin && data[unitEnd - 1] == 0) --unitEnd;
    // For 00 00 01 65 88 00 00 01 41 the units have 2 and 1 bytes, giving 6 + 5 = 11.
    if (unitEnd > unitBegin) total += static_cast<int64_t>(unitEnd - unitBegin) + 4;
    start = next;
    code = nextCode;
  }
  return total;
}
