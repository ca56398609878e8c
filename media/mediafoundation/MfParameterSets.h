// H.264 and HEVC parameter sets from MP4 codec private data ("avcC",
// "hvcC") as start-code (Annex B) bytes, and the conversion of
// length-prefixed packets to start codes that the platform decoders take.
#pragma once

#include <cstdint>

// Owned bytes (CheckedMalloc); Free releases them.
struct LAnnexBBlock {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  LAnnexBBlock() = default;
  LAnnexBBlock(const LAnnexBBlock&) = delete;
  LAnnexBBlock& operator=(const LAnnexBBlock&) = delete;
  ~LAnnexBBlock() { Free(); }
  void Free();
};

// The NAL length size of the record: (byte 4 & 3) + 1 for avcC longer than
// 4 bytes, (byte 21 & 3) + 1 for hvcC longer than 21 bytes; else 0.
int32_t AvccNalLengthSize(const uint8_t* data, uint64_t size);
int32_t HvccNalLengthSize(const uint8_t* data, uint64_t size);

// Every SPS and PPS (avcC), or every VPS, SPS and PPS array (hvcC), each as
// 00 00 01 and its bytes. False, with out empty, for a record that is too
// short or whose lengths or counts run past its end. An hvcC with no arrays
// gives true and an empty block.
bool ConvertAvccToAnnexB(const uint8_t* data, uint64_t size, LAnnexBBlock* out);
bool ConvertHvccToAnnexB(const uint8_t* data, uint64_t size, LAnnexBBlock* out);

// The size of a length-prefixed packet in start-code form: each NAL grows
// to 4 + its length, plus the parameter sets (key frames). 0 when the
// lengths do not end exactly at the packet's end, or nalLengthSize is not
// 1, 2 or 4.
uint64_t AnnexBPacketSize(const uint8_t* data, uint64_t size, int32_t nalLengthSize, uint64_t parameterSetBytes);
// Writes the packet in start-code form into out, which holds capacity
// bytes: the parameter sets first when given, then each NAL as
// 00 00 00 01 and its bytes. Returns the bytes written, 0 when the packet
// does not fit capacity or its lengths run wrong.
uint64_t WriteAnnexBPacket(const uint8_t* data, uint64_t size, int32_t nalLengthSize, const uint8_t* parameterSets,
                           uint64_t parameterSetBytes, uint8_t* out, uint64_t capacity);
