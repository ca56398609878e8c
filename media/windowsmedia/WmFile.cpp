/*
 * Opens a Windows Media file for sharing between its sources and prepares one output for reading.
 * SetUpWmOutput takes a reference to the file for the state, opens the output's decoder and then
 * copies its type, duration and aspect. The state stays marked not ready unless all the needed
 * steps succeed.
 */
#include "media/windowsmedia/WmFile.h"

#include "frame/PixelFormat.h"
#include "media/windowsmedia/WmSyncReader.h"

LWmFile::LWmFile(const char16_t* path) {
  int32_t result = LWmSyncReader::Open(path, &reader);
  if (result == kWmProtectedContent) protectedContent = 1;
  if (result != kWmOk) return;
  for (int32_t i = 0; i < reader->GetOutputCount(); ++i) {
    LMediaMajor major = reader->GetOutputMajor(i);
    if (major == LMediaMajor::kVideo && videoOutput < 0) videoOutput = i;
    if (major == LMediaMajor::kAudio && audioOutput < 0) audioOutput = i;
  }
  failed = 0;
}

LWmFile::~LWmFile() { delete reader; }

void LWmFile::Release() {
  // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
  if (refCount_.fetch_sub(1) == 1) delete this;
}

int32_t WmBitCountForPixelFormat(int32_t f) {
  switch (f) {
    case kPixelBgra32:
    case kPixelRgba32: return 32;
    case kPixelBgr24:
    case kPixelYuy2:
    case kPixelI420:
    case kPixelI420Full: return 24;
    case kPixelRgb565:
    case kPixelArgb1555:
    case kPixelRgb555: return 16;
    case kPixelIndexed4: return 4;
    case kPixelIndexed8: return 8;
    default: return 0;
  }
}

LWmOutputState::~LWmOutputState() {
  if (file) file->Release();
}

void SetUpWmOutput(LWmOutputState* s, int32_t output, LWmFile* file) {
  s->output = output;
  s->file = file;
  // Taken before anything can fail: the state's destructor releases the file on every path, early
  // returns included.
  file->AddRef();
  s->reader = file->reader;
  s->endOfStream = 1;
  int32_t count = 0;
  // This call opens the decoder, and the type read further down exists only after that.
  int32_t result = s->reader->GetOutputFormatCount(output, &count);
  if (result != kWmOk) {
    if (result == kWmVideoCodecNotInstalled || result == kWmAudioCodecNotInstalled) {
      file->missingDecoder = 1;
      file->failed = 1;
    }
    return;
  }
  bool video = s->reader->GetOutputMajor(output) == LMediaMajor::kVideo;
  for (int32_t i = 0; video && i < count; ++i) {
    LMediaType offered;
    if (!s->reader->GetOutputFormat(output, i, &offered)) continue;
    if (offered.formatType == LMediaFormatType::kVideoInfo && offered.subtype == kSubtypeRgb24) {
      // A refused format leaves notReady at 1 and endOfStream at 1, so the output is not read.
      if (s->reader->SetOutputProps(output, offered) != kWmOk) return;
      break;
    }
  }
  s->stream = s->reader->GetStreamNumber(output);
  if (!s->reader->GetOutputProps(output, &s->type)) return;
  // An unknown duration is no failure; it is kept as 0.
  if (!s->reader->GetDuration(&s->duration)) s->duration = 0;
  if (s->type.formatType == LMediaFormatType::kVideoInfo) {
    int32_t x = 0, y = 0;
    if (s->reader->GetAspectRatio(s->stream, &x, &y)) {
      s->aspectX = x;
      s->aspectY = y;
    }
  }
  s->notReady = 0;
  s->endOfStream = 0;
}
