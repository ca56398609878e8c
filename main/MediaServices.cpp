#include "main/MediaServices.h"

#include "audio/SampleFormats.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/decoders/ChildDecodeJobs.h"
#include "audio/decoders/DecoderPrograms.h"
#include "audio/decoders/HeadlessReaders.h"
#include "audio/files/AcmWavFileWriter.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/WavCodecEncoder.h"
#include "audio/flac/FlacFileSource.h"
#include "audio/mpeg/MpegAudioFileSource.h"
#include "media/fallback/FfmpegAudioSource.h"
#include "media/fallback/WavCodecSource.h"
#include "media/mediafoundation/MfAudioSource.h"
#include "media/open/ContainerOpen.h"
#include "media/open/MediaOpen.h"
#include "media/windowsmedia/WmFile.h"
#include "media/directshow/DeviceEnumerator.h"
#include "export/settings/CompressorSearch.h"
#include "media/components/ComponentStore.h"
#include "media/decoders/PcmSampleConverters.h"
#include "base/system/Components.h"
#include "base/text/TextCompare.h"
#include "frame/ComponentLookup.h"

#include <new>

namespace {

// Frame code asks whether an encoder program is installed through the same
// look-up as the rest of the program.
void LookUpComponent(const char16_t* name, char16_t path[kComponentPathCapacity]) {
  if (!FindInstalledComponent(name, path)) path[0] = 0;
}

// WAV files of block codecs: the record's facts and its extra bytes.
void WavCodecReader(LAudioSourceRef* out, LFileHandle* file, const LWaveFormat& format, const uint8_t* fmt,
                    uint32_t fmtSize, uint64_t dataSize) {
  uint32_t extra = fmtSize > 18 ? fmtSize - 18 : 0;
  if (extra > format.extensionSize) extra = format.extensionSize;
  OpenWavCodecSource(out, file, format.formatTag, format.channels, format.sampleRate, format.blockAlign,
                     format.bitsPerSample, fmt + 18, extra, dataSize);
}

// ".mp3" and ".flac" through our own readers; a file they refuse gives
// null, so the chain goes on.
LAudioSource* OwnSoundFile(const char16_t* path) {
  char16_t extension[260];
  AudioFileExtension(path, extension);
  if (TextEquals(extension, u".flac")) {
    uint8_t refusal = 0;
    return NewFlacFileSource(path, &refusal);
  }
  auto* stream = new (std::nothrow) LMpegAudioFileSource(path, false);
  if (stream && stream->state != 0) {
    delete stream;
    stream = nullptr;
  }
  return stream;
}

}  // namespace

LPcmSampleConverter AudioLibraryConverter(LPcmSampleKind kind) {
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
  return nullptr;
}

void RegisterMediaServices() {
  InstallComponentStore();
  SetComponentLookup(LookUpComponent);
  SetPcmConverterProvider(AudioLibraryConverter);
  // The audio file opener's fallbacks that live in the media readers.
  LAudioOpenerServices opener;
  opener.openMfAudio = OpenMfAudioSource;
  opener.openFfmpegAudio = OpenFfmpegAudioForOpener;
  opener.decodeWithProgram = DecodeWithProgramForOpener;
  opener.runHelperJob = RunHelperJobForOpener;
  SetAudioOpenerServices(&opener);
  // The child copies of the program decode through the FFmpeg libraries.
  RegisterChildDecodeJobs(OpenFfmpegFallbackAudioSource);
  RegisterDictationAndRawReaders();
  SetWavCodecReaders(WavCodecReader, nullptr);
  // Coded WAV files are written through libavcodec's encoders.
  SetAcmStreamOpener(OpenWavCodecEncoder);
  SetAcmFormatLister(ListWavCodecFormats);
  SetWavCodecWriter(CreateAcmWavFileWriter);
  // The own demultiplexers in the media open chain.
  static LMediaOpenReaders readers;
  InstallContainerReaders(&readers);
  readers.soundFile = OwnSoundFile;
  // Windows Media files through the platform's sync reader.
  readers.windowsMediaVideo = OpenWindowsMediaVideo;
  readers.windowsMediaAudio = OpenWindowsMediaAudio;
  // The export settings find compressors in the platform's compressor list.
  SetVideoCompressorEnumerator(EnumerateVideoCompressors);
  SetMediaOpenReaders(&readers);
}
