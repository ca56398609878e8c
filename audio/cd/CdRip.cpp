/*
 * Copies audio sectors from a CD drive into an audio sink, turning 16-bit samples into floats on
 * the way. A path or a track reference is resolved to a sector range, rate and channel converters
 * are put before the sink, and then the drive is opened and the read loop runs. The loop
 * alternates two buffers, so that one is converted while the drive fills the other. The drive has
 * a single command record, so each read must be finished before the next one starts.
 */
#include "audio/cd/CdRip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/SinkFormatAdapters.h"
#include "audio/WavWriter.h"
#include "audio/cd/CdDiscInfo.h"
#include "base/optical/OpticalDrive.h"
#include "base/text/Format.h"

namespace {

constexpr uint32_t kSectorBytes = 2352;
constexpr int32_t kFirstReadSectors = 13;
constexpr int32_t kReadSectors = 27;
constexpr int64_t kConvertFrames = 8192;
// 1/32768, the scale the WAV writers and readers use, so that a rip to a
// 16-bit WAV file gives back the disc's samples bit for bit.
constexpr float kSampleScale = 1.0f / 32768.0f;

struct LAlignedFree {
  void operator()(uint8_t* p) const { std::free(p); }
};
using LSectorBuffer = std::unique_ptr<uint8_t, LAlignedFree>;

LSectorBuffer NewSectorBuffer() {
  // aligned_alloc wants a size that is a multiple of the alignment: 27 × 2352 = 63504 = 16 × 3969.
  // Its memory must go back through free, hence the deleter above.
  return LSectorBuffer(static_cast<uint8_t*>(std::aligned_alloc(16, kReadSectors * kSectorBytes)));
}

// READ CD of raw CD-DA sectors, started on the drive's worker.
void StartRead(LOpticalDrive* drive, uint8_t* buffer, int32_t sector, int32_t count) {
  LScsiCommand& c = drive->command;
  c = LScsiCommand{};
  uint32_t s = static_cast<uint32_t>(sector);
  // The sector goes in most significant byte first: 100000 becomes 00 01 86 A0. Only the lowest
  // byte of the count is filled, which limits a read to 255 sectors.
  uint8_t cdb[12] = {0xBE, 0x04, static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16),
                     static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s), 0, 0, static_cast<uint8_t>(count),
                     0xF0, 0, 0};
  memcpy(c.cdb, cdb, sizeof(cdb));
  c.cdbLength = 12;
  c.direction = kScsiDataIn;
  c.data = buffer;
  c.dataLength = static_cast<uint32_t>(count) * kSectorBytes;
  c.timeoutSeconds = 10;
  drive->Start();
}

// Sense keys 0 and 1 stand for no error and a recovered one, so the command still counts as done.
bool CommandFailed(const LScsiCommand& c) { return c.status != 0 && c.senseKey > 1; }

// Waits for the pending read, then asks the drive whether it is still
// ready: 0, or the code the rip ends with.
int32_t FinishRead(LProgressSink* sink, LOpticalDrive* drive) {
  LWaitResult waited = drive->Wait(sink, 40000);
  if (waited != LWaitResult::kSignalled) {
    drive->Abandon(sink, waited);
    return WaitResultCode(waited);
  }
  // A read the drive refused would leave its buffer holding no audio.
  if (CommandFailed(drive->command)) return 2;
  LScsiCommand& c = drive->command;
  // An all-zero six-byte command is TEST UNIT READY, so clearing the record is enough to build it.
  c = LScsiCommand{};
  c.cdbLength = drive->CdbLength(6);
  c.direction = kScsiDataIn;
  c.timeoutSeconds = 1800;
  drive->Start();
  waited = drive->Wait(sink, 2000);
  if (waited != LWaitResult::kSignalled) {
    drive->Abandon(sink, waited);
    return WaitResultCode(waited);
  }
  return CommandFailed(drive->command) ? 2 : 0;
}

void Convert(const uint8_t* sectors, int32_t count, float* floats, LAudioSink* sink) {
  int64_t frames = static_cast<int64_t>(count) * kCdFramesPerSector;
  const uint8_t* p = sectors;
  // The float buffer holds 8192 frames, so a full read of 27 sectors, 15876 frames, goes out as
  // 8192 and 7684. Samples are low byte first: the bytes 00 C0 are -16384 and become -0.5.
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min(kConvertFrames, frames - done);
    for (int64_t i = 0; i < n * 2; ++i, p += 2)
      floats[i] = static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) * kSampleScale;
    sink->Write(floats, n);
    done += n;
  }
}

// Reads the sectors from first up to, but not including, last. For 0 to 100, buffer a takes 13,
// then b 27, a 27, b 27 and a the last 6. Each filled buffer is converted only after the next read
// has been started, which keeps the drive busy. An empty range returns 0 without a read.
int32_t RunRipLoop(LProgressSink* sink, LOpticalDrive* drive, LCdRipJob* job) {
  LSectorBuffer a = NewSectorBuffer();
  LSectorBuffer b = NewSectorBuffer();
  std::unique_ptr<float[]> floats(new (std::nothrow) float[kConvertFrames * 2]);
  if (!a || !b || !floats) return 2;
  int32_t first = job->firstSector;
  int32_t last = job->lastSector;
  double progress = 0;
  // A pass covers two reads of 27 sectors, so 5400 sectors advance by 0.01 each time. A range of
  // 40 sectors gives a step of 1.35, hence the limit of 1 below.
  double step = last > first ? 54.0 / (last - first) : 0;
  if (sink) sink->SetProgress(0);
  auto cancelled = [sink] { return sink && sink->IsCancelled(); };
  int32_t position = first;
  int32_t countA = std::min(last - first, kFirstReadSectors);
  int32_t countB = 0;
  for (;;) {
    if (countA > 0) {
      StartRead(drive, a.get(), position, countA);
      position += countA;
    }
    if (countB > 0) Convert(b.get(), countB, floats.get(), job->sink.get());
    if (countA <= 0) return cancelled() ? 1 : 0;
    // A cancel starts no further read, but the one under way is still waited for before the loop
    // returns.
    countB = cancelled() ? 0 : std::min(last - position, kReadSectors);
    if (int32_t r = FinishRead(sink, drive); r != 0) return r;
    if (countB > 0) {
      StartRead(drive, b.get(), position, countB);
      position += countB;
    }
    Convert(a.get(), countA, floats.get(), job->sink.get());
    if (countB <= 0) return cancelled() ? 1 : 0;
    progress += step;
    if (sink) sink->SetProgress(std::min(progress, 1.0));
    countA = cancelled() ? 0 : std::min(last - position, kReadSectors);
    if (int32_t r = FinishRead(sink, drive); r != 0) return r;
    if (cancelled()) return 1;
  }
}

}  // namespace

void PrepareCdRipJob(LCdRipJob* job, uint8_t drive, int32_t firstSector, int32_t lastSector, LAudioSinkRef* sink,
                     const char16_t* name) {
  job->drive = drive;
  job->firstSector = firstSector;
  job->lastSector = lastSector;
  job->name = name;
  job->failed = 0;
  // Built from the sink outwards: disc samples pass the channel converter first, then the
  // resampler. The caller's reference is replaced too, so it can test the finished chain for
  // failure.
  if (*sink && (*sink)->sampleRate != 44100) {
    LAudioSinkRef resampled(new (std::nothrow) LResampleSink(*sink, 44100));
    *sink = resampled ? resampled : CreateNullAudioSink();
  }
  *sink = *sink ? ConvertAudioSinkChannels(*sink, 2) : CreateNullAudioSink();
  job->sink = *sink;
}

int32_t RipCdSectors(LProgressSink* sink, LCdRipJob* job) {
  if (!job->sink || (job->sink->flags & kAudioSinkFailed)) return 2;
  if (sink) {
    sink->SetTextFormat(u"Loading %s", FormatArgs(job->name ? job->name : u"").data());
    sink->SetText(u"Ripping Digital Audio...", 1);
  }
  LOpticalDrive drive;
  int32_t result = OpenCdDrive(sink, job->drive, &drive);
  if (result != 0) return result;
  result = RunRipLoop(sink, &drive, job);
  drive.Close();
  // Set for a failure only, not when a cancel made a step give up.
  if (result == 2 && !(sink && sink->IsCancelled())) job->failed = 1;
  return result;
}

int32_t RipCdTrack(LProgressSink* sink, const LCdTrackRef& ref) {
  if (sink) {
    sink->SetTextFormat(u"Loading CD Track %d", FormatArgs(ref.track + 1).data());
    sink->SetText(u"Getting Track Information...", 1);
  }
  LCdToc toc;
  {
    // This drive object ends with the block, before RipCdSectors opens the same drive again.
    LOpticalDrive drive;
    int32_t result = OpenCdDrive(sink, ref.drive, &drive);
    if (result != 0) return result;
    if (ReadCdToc(sink, &drive, &toc) != 0 || ref.track >= toc.count) return 2;
  }
  const CdTocEntry& track = toc.entries[ref.track];
  int32_t first = track.firstSector + ref.offset;
  int32_t last = first + track.length - 1;
  char16_t name[32];
  FormatToArrayArgs(name, 32, u"Track %d", FormatArgs(ref.track + 1).data());
  LAudioSinkRef target(ref.sink);
  LCdRipJob job;
  PrepareCdRipJob(&job, ref.drive, first, last, &target, name);
  if (!target || (target->flags & kAudioSinkFailed)) {
    if (sink) sink->ShowError(u"Only supports conversion of CD tracks to mono or stereo.");
    return 2;
  }
  return RipCdSectors(sink, &job);
}

int32_t RipCdaFileToWav(LProgressSink* sink, const char16_t* cdaPath, const char16_t* wavPath) {
  uint8_t drive = GetOpticalDriveIndex(cdaPath);
  const char16_t* name = cdaPath;
  for (const char16_t* p = cdaPath; *p; ++p)
    if (*p == u'/' || *p == u'\\') name = p + 1;
  int32_t number = 0;
  size_t length = 0;
  while (name[length]) ++length;
  // Digits are taken from the sixth character on: Track12.cda gives 12 and track index 11. The
  // limit of 1000 keeps the sum from overflowing; no digits, 0 or more than 256 select the first
  // track.
  for (size_t i = 5; i < length && name[i] >= u'0' && name[i] <= u'9' && number < 1000; ++i)
    number = number * 10 + (name[i] - u'0');
  LCdTrackRef ref;
  ref.drive = drive;
  ref.track = static_cast<uint8_t>(number > 0 && number <= 256 ? number - 1 : 0);
  LAudioSinkRef writer;
  CreateWavFileWriter(&writer, wavPath, 44100, 2, 16);
  if (!writer) return 2;
  ref.sink = writer.get();
  return RipCdTrack(sink, ref);
}
