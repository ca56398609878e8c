// Test helper: the audio library's sample converters as the program's
// start-up hands them to the PCM decoders.
#pragma once

#include "audio/SampleFormats.h"
#include "media/decoders/PcmSampleConverters.h"

// Pairs each PCM kind of the decoders with the audio library's converter for the same width, byte
// order or companding law. The two enums are matched by name, case by case, so their numeric
// values need not agree.
inline LPcmSampleConverter AudioLibraryConverter(LPcmSampleKind kind) {
  switch (kind) {
    case LPcmSampleKind::kUInt8: return GetSampleDecoder(LSampleType::kUInt8);
    case LPcmSampleKind::kInt16LE: return GetSampleDecoder(LSampleType::kInt16LE);
    case LPcmSampleKind::kInt16BE: return GetSampleDecoder(LSampleType::kInt16BE);
    case LPcmSampleKind::kInt24LE: return GetSampleDecoder(LSampleType::kInt24LE);
    case LPcmSampleKind::kInt24BE: return GetSampleDecoder(LSampleType::kInt24BE);
    case LPcmSampleKind::kInt32LE: return GetSampleDecoder(LSampleType::kInt32LE);
    case LPcmSampleKind::kInt32BE: return GetSampleDecoder(LSampleType::kInt32BE);
    case LPcmSampleKind::kFloat32LE: return GetSampleDecoder(LSampleType::kFloat32LE);
    case LPcmSampleKind::kFloat32BE: return GetSampleDecoder(LSampleType::kFloat32BE);
    case LPcmSampleKind::kFloat64LE: return GetSampleDecoder(LSampleType::kFloat64LE);
    case LPcmSampleKind::kFloat64BE: return GetSampleDecoder(LSampleType::kFloat64BE);
    case LPcmSampleKind::kMuLaw: return GetSampleDecoder(LSampleType::kMuLaw);
    case LPcmSampleKind::kALaw: return GetSampleDecoder(LSampleType::kALaw);
  }
  // Reached only by a value that no case names. Without a default label, compilers that check
  // switches can warn when a new kind has no case here.
  return nullptr;
}
