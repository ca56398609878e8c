/*
 * Reads a DCT dictation container and plays the audio streams inside it as one source. ReadDctFile
 * parses the header, texts, notes, attachments and streams into an LDctHeader; Extract then writes
 * each stream to its own temporary file and opens that with the WAV reader. Read interleaves the
 * opened streams, and the destructor closes them and deletes the files. Errors are kept in state,
 * which a caller must check after construction, since the constructor returns nothing.
 */
#include "audio/decoders/DctFileSource.h"

#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "audio/WavReader.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

// Bounds the retries both when opening the container and when deleting the temporary files.
constexpr uint32_t kOpenBudgetMs = 3000;
// Cancellation is checked and progress reported once per piece.
constexpr uint64_t kWritePiece = 10240;

// The file with its size: every read is checked against the bytes left.
class LDctReader {
 public:
  LDctReader(LFileHandle file, uint64_t size) : file(file), size(size) {}

  bool Read(void* into, uint64_t n) {
    // Since position grows only by reads that passed this test, it never exceeds size and Left()
    // cannot wrap around.
    if (n > Left()) return false;
    uint64_t got = 0;
    if (n && (!PlatformReadFile(file, into, n, &got) || got != n)) return false;
    position += n;
    return true;
  }
  template <typename T>
  bool Value(T* v) {
    uint8_t bytes[sizeof(T)];
    if (!Read(bytes, sizeof bytes)) return false;
    uint64_t x = 0;
    // Assembled from the last byte down, so values are little-endian whatever the host: bytes 10
    // 27 give 0x2710 = 10000.
    for (size_t i = sizeof(T); i-- > 0;) x = (x << 8) | bytes[i];
    *v = static_cast<T>(x);
    return true;
  }
  // A byte count, then that many bytes of UTF-8, kept to 259 characters.
  bool Text(LStringW* out) {
    uint8_t n = 0;
    // The count is one byte, at most 255, which leaves room for the NUL at bytes[n].
    char bytes[256];
    if (!Value(&n) || !Read(bytes, n)) return false;
    bytes[n] = 0;
    out->SetUtf8(bytes);
    if (out->length > 259) {
      out->length = 259;
      out->Terminate();
    }
    return true;
  }
  bool Bytes(std::vector<uint8_t>* out, uint64_t n) {
    if (n > Left()) return false;  // before anything is allocated
    out->resize(n);
    return Read(out->data(), n);
  }
  uint64_t Left() const { return size - position; }
  // An empty file counts as fully read, which avoids a division by zero.
  double Fraction() const { return size ? static_cast<double>(position) / size : 1.0; }

  LFileHandle file;
  uint64_t size;
  uint64_t position = 0;
};

// Every line break (CR LF, LF CR, lone CR, lone LF) as CR LF.
void NormaliseBreaks(const char* text, uint64_t n, LStringW* out) {
  LStringA lines;
  for (uint64_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // Only two different break characters form a pair: "\r\n" is one break, while "\n\n" stays
      // two and keeps its blank line.
      if (i + 1 < n && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      lines.Append("\r\n");
    } else {
      lines.Append(c);
    }
  }
  out->SetUtf8(lines.c_str());
}

int32_t Fail(LProgressSink* sink, const char16_t* message) {
  sink->ShowError(message);
  return 2;
}

// Reads the fields strictly in file order, as each starts where the last one ended. It returns 0
// early for a file without audio, for mode 1 and for a file without attachments, so success does
// not mean that every field was filled.
int32_t ReadHeader(LProgressSink* sink, LDctReader& in, LDctHeader* h) {
  const char16_t* readFailed = u"File read failed";
  if (!in.Value(&h->version)) return Fail(sink, readFailed);
  if (h->version > 3) return Fail(sink, u"Unsupported DCT file format version");
  if (!in.Value(&h->fileLength)) return Fail(sink, readFailed);
  // The length stored in the file must match its real size, so a truncated or extended file is
  // refused before its contents are read.
  if (h->fileLength != in.size) return Fail(sink, u"Invalid file length");
  if (!in.Value(&h->flags) || !in.Value(&h->kept[0]) || !in.Value(&h->kept[1])) return Fail(sink, readFailed);
  h->noAudio = (h->flags & 1) != 0;
  h->mode = 0;
  if (h->noAudio) return 0;
  // Such files carry one extra byte here. It has to be consumed to keep the following fields
  // aligned, though its value is not kept.
  if (h->version >= 2 && (h->flags & 2)) {
    uint8_t keyCheck;
    if (!in.Value(&keyCheck)) return Fail(sink, readFailed);
    h->mode = 1;
  }
  sink->SetProgress(in.Fraction());
  if (!in.Value(&h->kept[2])) return Fail(sink, readFailed);
  for (LStringW& text : h->texts)
    if (!in.Text(&text)) return Fail(sink, readFailed);
  if (!in.Value(&h->keptByte)) return Fail(sink, readFailed);
  // In mode 1 nothing behind this point is parsed; the constructor reports such a file as
  // encrypted.
  if (h->mode == 1) return 0;
  sink->SetProgress(in.Fraction());
  uint32_t notesLength = 0;
  std::vector<uint8_t> notes;
  if (!in.Value(&notesLength) || !in.Bytes(&notes, notesLength)) return Fail(sink, readFailed);
  NormaliseBreaks(reinterpret_cast<const char*>(notes.data()), notes.size(), &h->notes);
  sink->SetProgress(in.Fraction());
  if (!(h->flags & 4)) return 0;
  uint8_t count = 0;
  if (!in.Value(&count)) return Fail(sink, readFailed);
  for (uint32_t i = 0; i < count; ++i) {
    LDctAttachment attachment;
    LStringW stored;
    uint32_t size = 0;
    if (!in.Text(&stored) || !in.Value(&size) || !in.Bytes(&attachment.data, size)) return Fail(sink, readFailed);
    // The index starts at 0, so a stored ".pdf" in the first place becomes "Attachment0.pdf"; from
    // version 3 on the stored text is the whole name.
    if (h->version < 3) {
      // Older files keep only the extension.
      AppendFormatString(&attachment.name, u"Attachment%u%s", FormatArgs(i, stored).data());
      attachment.name.Terminate();
    } else {
      attachment.name.Assign(stored.c_str());
    }
    h->attachments.push_back(std::move(attachment));
    sink->SetProgress(in.Fraction());
  }
  return 0;
}

// Version 0 has neither a count nor sizes: everything left in the file is its single stream. Later
// versions store a count byte, then a four-byte size before each stream.
int32_t ReadStreams(LProgressSink* sink, LDctReader& in, LDctHeader* h) {
  uint8_t count = 1;
  if (h->version > 0) {
    if (!in.Value(&count)) return Fail(sink, u"File read failed");
    if (count == 0) return Fail(sink, u"File contains no audio channels");
    if (count > kDctMaxStreams) return Fail(sink, u"File contains too many audio channels");
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t size = in.Left();
    uint32_t stored = 0;
    if (h->version > 0) {
      if (!in.Value(&stored)) return Fail(sink, u"File read failed");
      size = stored;
    }
    std::vector<uint8_t> data;
    if (!in.Bytes(&data, size)) return Fail(sink, u"File read failed");
    h->streams.push_back(std::move(data));
    sink->SetProgress(in.Fraction());
  }
  return 0;
}


}  // namespace

int32_t ReadDctFile(LProgressSink* sink, const char16_t* path, LDctHeader* header) {
  char16_t name[kMaxPath];
  GetFileNamePart(name, path);
  sink->SetTextFormat(u"Loading DCT File: %s", FormatArgs(static_cast<const char16_t*>(name)).data());
  *header = LDctHeader();
  LFileHandle file = CreateFileRetrying(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, kOpenBudgetMs);
  if (file == kInvalidFileHandle) return Fail(sink, u"File could not be opened");
  uint64_t size = 0;
  int32_t result = 2;
  if (!PlatformGetFileSizeOf(file, &size)) {
    Fail(sink, u"File read failed");
  } else {
    LDctReader in(file, size);
    result = ReadHeader(sink, in, header);
    // An encrypted file or one without audio still returns 0 but with no streams, so callers must
    // look at mode and noAudio.
    if (result == 0 && header->mode != 1 && !header->noAudio) result = ReadStreams(sink, in, header);
    // The size is taken again after reading, to catch a file that changed length in the meantime.
    uint64_t now = 0;
    if (result == 0 && (!PlatformGetFileSizeOf(file, &now) || now != header->fileLength))
      result = Fail(sink, u"Invalid file length");
  }
  PlatformCloseFile(file);
  return result;
}

LDctFileSource::LDctFileSource(const char16_t* path, LProgressSink* sink) {
  // The format fields get valid values before anything can fail, because Read uses channels to
  // size its silence even for a source that did not load.
  sampleRate = 44100;
  channels = 1;
  peakBound = 16.0f;
  state = kAudioStateUsable;
  LFileInfo info;
  if (!PlatformGetFileInfo(path, &info)) {
    state = kAudioStateFileNotOpened;
    return;
  }
  LDctHeader header;
  {
    // Parsing takes the first half of the progress range and extraction the second.
    LSubProgressSink first(sink, 0, 0.5);
    if (ReadDctFile(&first, path, &header) != 0) {
      state = kDctStateBadContainer;
      return;
    }
  }
  if (header.mode == 1) {
    state = kDctStateEncrypted;
    return;
  }
  LSubProgressSink second(sink, 0.5, 0.5);
  Extract(&second, &header);
}

int32_t LDctFileSource::Extract(LProgressSink* sink, LDctHeader* header) {
  // A file flagged as having no audio arrives here with zero streams and is turned into a bad
  // container.
  const size_t k = header->streams.size();
  if (k == 0 || k > kDctMaxStreams) {
    state = kDctStateBadContainer;
    return 2;
  }
  // Sized before the loop, so that the destructor finds the files already written when a later
  // stream fails.
  slots.resize(k);
  int32_t rate = 0;
  for (size_t j = 0; j < k; ++j) {
    if (sink->IsCancelled()) return 1;
    char16_t folder[kMaxPath], name[kMaxPath];
    if (!GetTempFolder(folder) || !MakeUniqueFileName(folder, name, u".tmp")) {
      state = kDctStateStreamFailed;
      return 2;
    }
    slots[j].path.Assign(name);
    LFileHandle file = PlatformCreateFile(name, kFileAccessWrite, 0, kFileCreateNew, kFileOpenNoFollow | kFileOpenPrivate);
    if (file == kInvalidFileHandle) {
      // The file was not created by this object, so its name is dropped to keep the destructor
      // from deleting it.
      slots[j].path.Clear();
      state = kDctStateStreamFailed;
      return 2;
    }
    const std::vector<uint8_t>& data = header->streams[j];
    // Room for the stream once more, so that a short memory fails here.
    void* room = AllocIfMemoryAvailable(data.size() ? data.size() : 1);
    bool written = room != nullptr;
    CheckedFree(room);
    for (uint64_t at = 0; written && at < data.size(); at += kWritePiece) {
      if (sink->IsCancelled()) {
        PlatformCloseFile(file);
        state = kDctStateStreamFailed;
        return 1;
      }
      // The last piece is whatever remains: 25000 bytes go out as 10240, 10240 and 4520.
      uint64_t n = data.size() - at < kWritePiece ? data.size() - at : kWritePiece;
      uint64_t done = 0;
      written = PlatformWriteFile(file, data.data() + at, n, &done) && done == n;
      // Writing takes 80 percent of a stream's share and opening the rest: the second of two
      // streams moves from 0.5 to 0.9 here and to 1.0 once opened.
      sink->SetProgress(static_cast<double>(j) / k + 0.8 / k * (static_cast<double>(at + n) / data.size()));
    }
    PlatformCloseFile(file);
    if (!written) {
      state = kDctStateStreamFailed;
      return 2;
    }
    // Opened only after the handle above is closed, as that one was created without sharing.
    OpenWavFileSource(&slots[j].stream, name);
    if (!slots[j].stream || slots[j].stream->state != kAudioStateUsable) {
      state = kDctStateStreamFailed;
      return 2;
    }
    if (slots[j].stream->sampleRate > rate) rate = slots[j].stream->sampleRate;
    sink->SetProgress(static_cast<double>(j + 1) / k);
  }
  // A single stream keeps its own channel count, while several streams give one channel each: two
  // stereo streams make two channels, not four.
  uint32_t count = k == 1 ? slots[0].stream->channels : static_cast<uint32_t>(k);
  if (count == 0 || count > kDctMaxStreams) {
    state = kDctStateBadContainer;
    return 2;
  }
  channels = static_cast<uint8_t>(count);
  sampleRate = rate < 1 ? 44100 : rate;
  if (rate < 1) state = kDctStateBadContainer;
  return 0;
}

LDctFileSource::~LDctFileSource() {
  for (Slot& slot : slots) {
    // The stream goes first, since its reader may still hold the file open and block the deletion.
    slot.stream.Reset();
    if (slot.path.length) DeleteFileRetrying(slot.path.c_str(), kOpenBudgetMs);
  }
}

void LDctFileSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  // A source that did not load delivers silence, so the caller's buffer is always defined.
  if (slots.empty() || state != kAudioStateUsable) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
    return;
  }
  if (slots.size() == 1) {
    slots[0].stream->Read(buffer, frames);
    return;
  }
  const size_t k = slots.size();
  float* one = AllocFloatArray(static_cast<uint64_t>(frames));
  if (!one) {
    // The state change is lasting: later reads take the silent path above.
    state = kDctStateStreamFailed;
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
    return;
  }
  for (size_t j = 0; j < k; ++j) {
    // Each stream is one channel; of a wider one its first channel is kept.
    LAudioSource* s = slots[j].stream.get();
    if (s->channels == 1) {
      s->Read(one, frames);
      // With two streams, frame i of the second one lands in buffer[2 * i + 1].
      for (int64_t i = 0; i < frames; ++i) buffer[i * k + j] = one[i];
    } else {
      // The stream delivers all its channels interleaved, so the scratch buffer must hold frames ×
      // channels values; without memory this channel is filled with zeros.
      float* wide = AllocFloatArray(static_cast<uint64_t>(frames) * s->channels);
      if (wide) s->Read(wide, frames);
      for (int64_t i = 0; i < frames; ++i) buffer[i * k + j] = wide ? wide[i * s->channels] : 0.0f;
      CheckedFree(wide);
    }
  }
  CheckedFree(one);
}

// The first stream speaks for all of them, in position and in length.
int64_t LDctFileSource::GetPosition() { return slots.empty() ? 0 : slots[0].stream->GetPosition(); }
int64_t LDctFileSource::GetLength() { return slots.empty() ? 0 : slots[0].stream->GetLength(); }

void LDctFileSource::Seek(int64_t frame) {
  // All streams move together, as Read takes the same number of frames from each and relies on
  // them being aligned.
  for (Slot& slot : slots) slot.stream->Seek(frame);
}

int32_t OpenDctFileSource(LAudioSourceRef* out, const char16_t* path, LProgressSink* sink) {
  sink->SetText(u"Loading DCT File", 0);
  sink->SetText(path, 1);
  auto* source = new (std::nothrow) LDctFileSource(path, sink);
  if (!source) ReportAllocationFailure();
  *out = LAudioSourceRef(source);
  // A file that failed to load also returns 0; the failure shows in the state of *out, and 1 means
  // only a cancel.
  return sink->IsCancelled() ? 1 : 0;
}
