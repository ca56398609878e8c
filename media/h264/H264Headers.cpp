/*
 * Reads an H.264 sequence parameter set bit by bit into a struct and works out the picture size
 * from it. ParseH264SpsPictureSize finds the set in a byte stream, strips escape bytes if there
 * are some, and hands a bit reader to ParseH264Sps, which reaches ReadHrd through ReadVui. Fields
 * carry no markers, so each must be read in stream order and under its exact condition, or those
 * after it shift. The parsers report no errors: a short set yields zeros, and the reader's
 * position is checked afterwards. Two separate functions map profile and level numbers to an
 * accepted value or 0.
 */
#include "media/h264/H264Headers.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/h264/H264BitReader.h"

namespace {

// The profiles whose parameter sets carry chroma format, bit depths and
// scaling matrices.
bool HasChromaFields(uint32_t profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 134: case 135: case 138: case 139:
      return true;
    default:
      return false;
  }
}

// One scaling list in scan order; a first delta of -8 leaves zeros (the
// default list).
void ReadH264ScalingList(LH264BitReader& reader, uint8_t* list, int size) {
  int64_t last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) {
      int64_t delta = reader.ReadSe();
      // The remainder keeps its sign in C++, so 256 is added before the second one: 8 - 10 gives
      // -2, then 254.
      next = ((last + delta) % 256 + 256) % 256;
      if (j == 0 && next == 0) {
        std::memset(list, 0, static_cast<size_t>(size));
        return;
      }
    }
    // Once next is 0 no more deltas are read, and the rest of the list repeats the last value.
    list[j] = static_cast<uint8_t>(next == 0 ? last : next);
    last = list[j];
  }
}

void ReadHrd(LH264BitReader& reader, LH264Hrd& hrd) {
  hrd.cpbCountMinus1 = reader.ReadUe();
  // Holds the loop below to 32 rounds whatever the stream says.
  if (hrd.cpbCountMinus1 > 31) hrd.cpbCountMinus1 = 31;
  hrd.bitRateScale = reader.ReadBits(4);
  hrd.cpbSizeScale = reader.ReadBits(4);
  for (uint32_t i = 0; i <= hrd.cpbCountMinus1; ++i) {
    hrd.bitRateValueMinus1[i] = reader.ReadUe();
    hrd.cpbSizeValueMinus1[i] = reader.ReadUe();
    hrd.cbrFlag[i] = static_cast<uint8_t>(reader.ReadFlag());
  }
  hrd.initialCpbRemovalDelayLengthMinus1 = reader.ReadBits(5);
  hrd.cpbRemovalDelayLengthMinus1 = reader.ReadBits(5);
  hrd.dpbOutputDelayLengthMinus1 = reader.ReadBits(5);
  hrd.timeOffsetLength = reader.ReadBits(5);
}

void ReadVui(LH264BitReader& reader, LH264Vui& vui) {
  vui.aspectRatioInfoPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.aspectRatioInfoPresent) {
    vui.aspectRatioIdc = reader.ReadByte();
    if (vui.aspectRatioIdc == 255) {  // Extended_SAR
      vui.sarWidth = reader.ReadBits(16);
      vui.sarHeight = reader.ReadBits(16);
    }
  }
  vui.overscanInfoPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.overscanInfoPresent) vui.overscanAppropriate = static_cast<uint8_t>(reader.ReadFlag());
  vui.videoSignalTypePresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.videoSignalTypePresent) {
    vui.videoFormat = reader.ReadBits(3);
    vui.videoFullRange = static_cast<uint8_t>(reader.ReadFlag());
    vui.colourDescriptionPresent = static_cast<uint8_t>(reader.ReadFlag());
    if (vui.colourDescriptionPresent) {
      vui.colourPrimaries = reader.ReadByte();
      vui.transferCharacteristics = reader.ReadByte();
      vui.matrixCoefficients = reader.ReadByte();
    }
  }
  vui.chromaLocInfoPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.chromaLocInfoPresent) {
    vui.chromaSampleLocTop = reader.ReadUe();
    vui.chromaSampleLocBottom = reader.ReadUe();
  }
  vui.timingInfoPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.timingInfoPresent) {
    vui.numUnitsInTick = reader.ReadUInt32();
    vui.timeScale = reader.ReadUInt32();
    vui.fixedFrameRate = static_cast<uint8_t>(reader.ReadFlag());
  }
  vui.nalHrdPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.nalHrdPresent) ReadHrd(reader, vui.nalHrd);
  vui.vclHrdPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.vclHrdPresent) ReadHrd(reader, vui.vclHrd);
  // This flag is in the stream only if at least one HRD block was; read without one, it would take
  // the bit meant for picStructPresent.
  if (vui.nalHrdPresent || vui.vclHrdPresent) vui.lowDelayHrd = static_cast<uint8_t>(reader.ReadFlag());
  vui.picStructPresent = static_cast<uint8_t>(reader.ReadFlag());
  vui.bitstreamRestriction = static_cast<uint8_t>(reader.ReadFlag());
  if (vui.bitstreamRestriction) {
    vui.motionVectorsOverPicBoundaries = static_cast<uint8_t>(reader.ReadFlag());
    vui.maxBytesPerPicDenom = reader.ReadUe();
    vui.maxBitsPerMbDenom = reader.ReadUe();
    vui.log2MaxMvLengthHorizontal = reader.ReadUe();
    vui.log2MaxMvLengthVertical = reader.ReadUe();
    vui.maxNumReorderFrames = reader.ReadUe();
    vui.maxDecFrameBuffering = reader.ReadUe();
  }
}

}  // namespace

void ParseH264Sps(LH264BitReader& reader, LH264Sps& sps) {
  // Fields the stream leaves out stay 0, and the caller may pass memory straight from an
  // allocation.
  std::memset(&sps, 0, sizeof sps);
  sps.profileIdc = reader.ReadByte();
  sps.constraintFlags = reader.ReadByte();
  sps.levelIdc = reader.ReadByte();
  sps.spsId = reader.ReadUe();
  // Profiles without the chroma fields mean 4:2:0, and the crop units depend on this value.
  sps.chromaFormatIdc = 1;
  if (HasChromaFields(sps.profileIdc)) {
    sps.chromaFormatIdc = reader.ReadUe();
    if (sps.chromaFormatIdc == 3) sps.separateColourPlane = static_cast<uint8_t>(reader.ReadFlag());
    sps.bitDepthLumaMinus8 = reader.ReadUe();
    sps.bitDepthChromaMinus8 = reader.ReadUe();
    sps.qpprimeYZeroTransformBypass = static_cast<uint8_t>(reader.ReadFlag());
    sps.scalingMatrixPresent = static_cast<uint8_t>(reader.ReadFlag());
    if (sps.scalingMatrixPresent) {
      // 4:4:4 has six 8x8 lists in place of two. Lists 0 to 5 are 4x4, so list 7 goes to
      // scalingList8x8[1].
      int lists = sps.chromaFormatIdc == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        sps.scalingListPresent[i] = static_cast<uint8_t>(reader.ReadFlag());
        if (!sps.scalingListPresent[i]) continue;
        if (i < 6)
          ReadH264ScalingList(reader, sps.scalingList4x4[i], 16);
        else
          ReadH264ScalingList(reader, sps.scalingList8x8[i - 6], 64);
      }
    }
  }
  sps.log2MaxFrameNumMinus4 = reader.ReadUe();
  sps.picOrderCntType = reader.ReadUe();
  if (sps.picOrderCntType == 0) {
    sps.log2MaxPicOrderCntLsbMinus4 = reader.ReadUe();
  } else if (sps.picOrderCntType == 1) {
    sps.deltaPicOrderAlwaysZero = static_cast<uint8_t>(reader.ReadFlag());
    sps.offsetForNonRefPic = reader.ReadSe();
    sps.offsetForTopToBottomField = reader.ReadSe();
    uint32_t cycle = reader.ReadUe();
    // The field holds 8 bits; a longer cycle is not valid H.264.
    sps.numRefFramesInPicOrderCntCycle = static_cast<uint8_t>(cycle > 255 ? 255 : cycle);
    for (uint32_t i = 0; i < sps.numRefFramesInPicOrderCntCycle; ++i) sps.offsetForRefFrame[i] = reader.ReadSe();
  }
  sps.maxNumRefFrames = reader.ReadUe();
  sps.gapsInFrameNumAllowed = static_cast<uint8_t>(reader.ReadFlag());
  sps.picWidthInMbsMinus1 = reader.ReadUe();
  sps.picHeightInMapUnitsMinus1 = reader.ReadUe();
  sps.frameMbsOnly = static_cast<uint8_t>(reader.ReadFlag());
  if (!sps.frameMbsOnly) sps.mbAdaptiveFrameField = static_cast<uint8_t>(reader.ReadFlag());
  sps.direct8x8Inference = static_cast<uint8_t>(reader.ReadFlag());
  sps.frameCropping = static_cast<uint8_t>(reader.ReadFlag());
  if (sps.frameCropping) {
    sps.cropLeft = reader.ReadUe();
    sps.cropRight = reader.ReadUe();
    sps.cropTop = reader.ReadUe();
    sps.cropBottom = reader.ReadUe();
  }
  sps.vuiPresent = static_cast<uint8_t>(reader.ReadFlag());
  if (sps.vuiPresent) ReadVui(reader, sps.vui);
}

uint8_t* RemoveEmulationPrevention(const uint8_t* data, uint64_t length, uint64_t* outLength) {
  // The result is never longer than the input, so one block of that size is enough. The caller
  // owns it and frees it with CheckedFree; on null, outLength is left as it was.
  auto* out = static_cast<uint8_t*>(CheckedMalloc(length > 0 ? length : 1));
  if (!out) return nullptr;
  uint64_t n = 0;
  int zeros = 0;
  for (uint64_t i = 0; i < length; ++i) {
    if (zeros >= 2 && data[i] == 3) {
      // The count starts over after a dropped 3, so 00 00 03 00 00 03 01 becomes 00 00 00 00 01.
      zeros = 0;
      continue;
    }
    zeros = data[i] == 0 ? zeros + 1 : 0;
    out[n++] = data[i];
  }
  *outLength = n;
  return out;
}

// Takes the first parameter set found. width and height can be written even when the size is zero
// or less, so they count only if the result is true.
bool ParseH264SpsPictureSize(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height) {
  if (!bytes || length < 4) return false;
  uint64_t spsStart = 0;
  bool found = false;
  // A 4-byte start code holds a 3-byte one, so one search finds both.
  for (uint64_t i = 0; i + 3 < length; ++i) {
    // The low five bits of the byte after the start code are the unit type, 7 for a sequence
    // parameter set: 0x67 and 0x27 both match. The set itself begins one byte later.
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 7) {
      spsStart = i + 4;
      found = true;
      break;
    }
  }
  if (!found) return false;
  const uint8_t* data = bytes + spsStart;
  // Runs to the end of the buffer, units behind the set included. It can be 0; the reader then
  // gives zeros and BeforeEnd turns the set down.
  uint64_t dataLength = length - spsStart;
  bool escaped = false;
  for (uint64_t i = 0; i + 2 < dataLength; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 3) {
      escaped = true;
      break;
    }
  }
  uint8_t* copy = nullptr;
  if (escaped) {
    // The length is passed by value, so dataLength can also receive the result. The copy has to
    // live as long as the reader, which keeps a pointer into it.
    copy = RemoveEmulationPrevention(data, dataLength, &dataLength);
    if (!copy) return false;
    data = copy;
  }
  LH264BitReader reader(data, dataLength);
  // Large (the offsets of a picture-order cycle); kept off the stack.
  auto* sps = static_cast<LH264Sps*>(CheckedMalloc(sizeof(LH264Sps)));
  bool ok = false;
  if (sps) {
    ParseH264Sps(reader, *sps);
    // A complete set is followed by a stop bit, so a reader with nothing left has run out early. A
    // width or height field of 0 is refused too.
    if (reader.BeforeEnd() && sps->picWidthInMbsMinus1 != 0 && sps->picHeightInMapUnitsMinus1 != 0) {
      int64_t cropX = (sps->chromaFormatIdc == 0 || sps->chromaFormatIdc == 3) ? 1 : 2;
      // Crop offsets count chroma steps, and twice as many rows when the picture may be coded as
      // fields. For 4:2:0 frames with 68 map units and a bottom crop of 4, cropY is 2 and h is
      // 1088 - 8 = 1080.
      int64_t cropY = (2 - sps->frameMbsOnly) * (sps->chromaFormatIdc == 1 ? 2 : 1);
      int64_t w = 16 * (static_cast<int64_t>(sps->picWidthInMbsMinus1) + 1);
      int64_t h = 16 * (static_cast<int64_t>(sps->picHeightInMapUnitsMinus1) + 1) * (2 - sps->frameMbsOnly);
      if (sps->frameCropping) {
        w -= cropX * (static_cast<int64_t>(sps->cropLeft) + sps->cropRight);
        h -= cropY * (static_cast<int64_t>(sps->cropTop) + sps->cropBottom);
      }
      // Sizes beyond 32 bits come only from damaged sets; they are refused
      // rather than cut.
      if (w <= INT32_MAX && h <= INT32_MAX && w >= INT32_MIN && h >= INT32_MIN) {
        *width = static_cast<int32_t>(w);
        *height = static_cast<int32_t>(h);
        ok = w > 0 && h > 0;
      }
    }
    CheckedFree(sps);
  }
  CheckedFree(copy);
  return ok;
}

// 144 is carried over to 244; 0 tells the caller that the number is not accepted.
int NormalizeH264Profile(int profileIdc) {
  switch (profileIdc) {
    case 66: case 77: case 100: case 110: case 122:
      return profileIdc;
    case 144:
      return 244;
    default:
      return 0;
  }
}

// A level number such as 41 stands for level 4.1; a number outside the list, such as 60, gives 0.
int NormalizeH264Level(int levelIdc) {
  switch (levelIdc) {
    case 9: case 10: case 11: case 12: case 13: case 20: case 21: case 22: case 30:
    case 31: case 32: case 40: case 41: case 42: case 50: case 51: case 52:
      return levelIdc;
    default:
      return 0;
  }
}
