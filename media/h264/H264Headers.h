// H.264 sequence parameter sets: the syntax elements, the parser, the cropped
// picture size the program-stream reader takes from a video packet, and the
// profile and level numbers the lossless export copies.
#pragma once

#include <cstdint>

class LH264BitReader;

struct LH264Hrd {
  uint32_t cpbCountMinus1;  // at most 31
  uint32_t bitRateScale;
  uint32_t cpbSizeScale;
  uint32_t bitRateValueMinus1[32];
  uint32_t cpbSizeValueMinus1[32];
  uint8_t cbrFlag[32];
  uint32_t initialCpbRemovalDelayLengthMinus1;
  uint32_t cpbRemovalDelayLengthMinus1;
  uint32_t dpbOutputDelayLengthMinus1;
  uint32_t timeOffsetLength;
};

struct LH264Vui {
  uint8_t aspectRatioInfoPresent;
  uint32_t aspectRatioIdc;
  uint32_t sarWidth, sarHeight;
  uint8_t overscanInfoPresent, overscanAppropriate;
  uint8_t videoSignalTypePresent;
  uint32_t videoFormat;
  uint8_t videoFullRange, colourDescriptionPresent;
  uint32_t colourPrimaries, transferCharacteristics, matrixCoefficients;
  uint8_t chromaLocInfoPresent;
  uint32_t chromaSampleLocTop, chromaSampleLocBottom;
  uint8_t timingInfoPresent;
  uint32_t numUnitsInTick, timeScale;
  uint8_t fixedFrameRate;
  uint8_t nalHrdPresent, vclHrdPresent;
  LH264Hrd nalHrd, vclHrd;
  uint8_t lowDelayHrd, picStructPresent;
  uint8_t bitstreamRestriction, motionVectorsOverPicBoundaries;
  uint32_t maxBytesPerPicDenom, maxBitsPerMbDenom;
  uint32_t log2MaxMvLengthHorizontal, log2MaxMvLengthVertical;
  uint32_t maxNumReorderFrames, maxDecFrameBuffering;
};

// The syntax elements in the order of seq_parameter_set_data.
struct LH264Sps {
  uint32_t profileIdc;
  uint32_t constraintFlags;
  uint32_t levelIdc;
  uint32_t spsId;
  uint32_t chromaFormatIdc;  // 1 when the profile does not carry it
  uint8_t separateColourPlane;
  uint32_t bitDepthLumaMinus8, bitDepthChromaMinus8;
  uint8_t qpprimeYZeroTransformBypass;
  uint8_t scalingMatrixPresent;
  uint8_t scalingListPresent[12];
  uint8_t scalingList4x4[6][16];  // all zero: use the default list
  uint8_t scalingList8x8[6][64];
  uint32_t log2MaxFrameNumMinus4;
  uint32_t picOrderCntType;
  uint32_t log2MaxPicOrderCntLsbMinus4;
  uint8_t deltaPicOrderAlwaysZero;
  int64_t offsetForNonRefPic, offsetForTopToBottomField;
  uint8_t numRefFramesInPicOrderCntCycle;  // at most 255 offsets are kept
  int64_t offsetForRefFrame[255];
  uint32_t maxNumRefFrames;
  uint8_t gapsInFrameNumAllowed;
  uint32_t picWidthInMbsMinus1, picHeightInMapUnitsMinus1;
  uint8_t frameMbsOnly, mbAdaptiveFrameField, direct8x8Inference;
  uint8_t frameCropping;
  uint32_t cropLeft, cropRight, cropTop, cropBottom;
  uint8_t vuiPresent;
  LH264Vui vui;
};

// Reads a parameter set (the bytes after its NAL header, emulation
// prevention already removed) into sps, which it zeroes first. The reader is
// left after the last element read.
void ParseH264Sps(LH264BitReader& reader, LH264Sps& sps);

// The cropped width and height of the first sequence parameter set in
// bytes (found after a 3- or 4-byte start code): true when one was found,
// read completely, and gave a positive size. The outputs are written once the
// set was read through and both size fields are non-zero, even when the size
// that follows is not positive.
bool ParseH264SpsPictureSize(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height);

// A copy of data with the 03 of every 00 00 03 removed, in a block from
// CheckedMalloc (the caller frees it) with its length in *outLength; null when
// the block cannot be had.
uint8_t* RemoveEmulationPrevention(const uint8_t* data, uint64_t length, uint64_t* outLength);

// profile_idc 66, 77, 100, 110 and 122 stay, 144 becomes 244, others 0.
int NormalizeH264Profile(int profileIdc);
// The levels of the standard's table stay (9 to 52), others 0.
int NormalizeH264Level(int levelIdc);
