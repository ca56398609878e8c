/*
 * Turns device names into descriptors and back, using the platform's list of sound hints. For
 * outputs, ResolveSoundDeviceText splits a bracketed prefix from the name, and
 * FindSoundOutputDevice looks the rest up. Inputs share one running index: 0 is the default, then
 * come the hints by name, the same hints by description, and one streaming entry. The hints are
 * fetched afresh for each lookup, so an index is good only while the list stays the same. The
 * bracketed Windows API names serve as labels that select a back-end kind.
 */
#include "audio/SoundDevice.h"

#include <atomic>
#include <cstring>

#include "audio/record/CaptureDevice.h"
#include "audio/record/RecordMixer.h"
#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"
#include "platform/Process.h"
#include "platform/Utf8Codec.h"

namespace {

std::atomic<LSoundHintLister> hintLister{nullptr};

// Process-wide counters refreshed by every lookup (read right after).
std::atomic<int> outputCount{0};
std::atomic<int> plainInputCount{0};
std::atomic<int> describedInputCount{0};

constexpr char16_t kDefaultPlayback[] = u"Default Playback Device";
constexpr char16_t kDefaultSoundIn[] = u"[Default Sound In]";
constexpr char16_t kStreamingAudio[] = u"Record Streaming Audio";

void Hints(bool output, std::vector<LSoundHint>* hints) {
  // Loaded once, so the test and the call below see the same pointer even if another thread sets a
  // new lister in between.
  LSoundHintLister lister = hintLister.load();
  (lister ? lister : &PlatformListSoundHints)(output, hints);
}

std::u16string Wide(const std::string& text) {
  // UTF-16 needs no more units than UTF-8 has bytes, so this size is enough; the resize below
  // drops the rest.
  std::u16string out(text.size() + 1, u'\0');
  LCodecResult r = Utf8ToUtf16(text.c_str(), text.size(), out.data(), out.size());
  out.resize(r.written);
  return out;
}

void CopyName(char16_t* array, const std::u16string& text) {
  size_t n = text.size() < kSoundNameChars - 1 ? text.size() : kSoundNameChars - 1;
  std::memcpy(array, text.data(), n * sizeof(char16_t));
  array[n] = 0;
}

void CopyPcm(char* array, const std::string& name) {
  // Longer names are cut, and the array must have room for 127 characters and the terminator.
  size_t n = name.size() < 127 ? name.size() : 127;
  std::memcpy(array, name.data(), n);
  array[n] = 0;
}

// "[Prefix] %s" into a name field.
void Display(char16_t* array, const char16_t* prefix, const std::u16string& name) {
  LFixedStringW target(array, kSoundNameChars);
  FormatString(&target, u"%s %s", FormatArgs(prefix, name.c_str()).data());
  array[target.length] = 0;
}


}  // namespace

void SetSoundHintLister(LSoundHintLister lister) { hintLister = lister; }

// Refreshes the process-wide output count, so each default construction lists the hints once.
LSoundDevice::LSoundDevice() { CountDirectSoundDevices(); }

void LSoundDevice::Assign(const LSoundDevice& other) {
  *this = other;
  CountDirectSoundDevices();
}

int CountDirectSoundDevices() {
  std::vector<LSoundHint> hints;
  Hints(true, &hints);
  // The extra one is the default entry that ListDirectSoundNames puts first. Without hints there
  // is no default entry either, and the count of 0 makes InitDefaultSoundDevice choose the [MME]
  // default.
  int n = hints.empty() ? 0 : static_cast<int>(hints.size()) + 1;
  outputCount = n;
  return n;
}

void ListDirectSoundNames(std::vector<std::u16string>* names) {
  names->clear();
  std::vector<LSoundHint> hints;
  Hints(true, &hints);
  if (hints.empty()) return;
  names->push_back(kDefaultPlayback);
  for (const LSoundHint& h : hints) names->push_back(Wide(h.name));
}

void ListCoreAudioOutputNames(std::vector<std::u16string>* names) {
  names->clear();
  std::vector<LSoundHint> hints;
  Hints(true, &hints);
  for (const LSoundHint& h : hints) names->push_back(Wide(h.description));
}

std::string FindCoreAudioOutputPcm(const LSoundDevice& device) {
  std::vector<LSoundHint> hints;
  Hints(true, &hints);
  // Stays empty when nothing matches. The loop does not stop at a match, so of several hints with
  // the same description the last one wins.
  std::string found;
  for (const LSoundHint& h : hints)
    if (Wide(h.description) == device.plainName) found = h.name;
  return found;
}

namespace {
void SetDefaultDevice(LSoundDevice& device, int32_t kind, const char16_t* prefix) {
  device.kind = kind;
  // Left empty on purpose: PcmNameOf turns an empty name into "default".
  device.pcmName[0] = 0;
  CopyName(device.plainName, kDefaultPlayback);
  Display(device.displayName, prefix, kDefaultPlayback);
  device.listIndex = 0;
}
}  // namespace

void SetDefaultDirectSoundDevice(LSoundDevice& device) {
  SetDefaultDevice(device, kSoundDeviceLoopBuffer, u"[DirectSound]");
}

void SetDefaultWaveOutDevice(LSoundDevice& device) { SetDefaultDevice(device, kSoundDeviceBlockQueue, u"[MME]"); }

void InitDefaultSoundDevice(LSoundDevice& device) {
  if (CountDirectSoundDevices() > 0)
    SetDefaultDirectSoundDevice(device);
  else
    SetDefaultWaveOutDevice(device);
}

int32_t ParseSoundDevicePrefix(const char16_t* text) {
  char16_t word[kSoundNameChars];
  int n = 0;
  // Stops at a space, a control character or the terminating zero, as all are 32 or below. Text
  // without a known prefix, such as a bare device name, falls through to the loop-buffer kind.
  while (n < kSoundNameChars - 1 && text[n] > 32) {
    word[n] = text[n];
    ++n;
  }
  word[n] = 0;
  if (TextEqualsNoCase(word, u"[MME]")) return kSoundDeviceBlockQueue;
  if (TextEqualsNoCase(word, u"[DirectSound]")) return kSoundDeviceLoopBuffer;
  if (TextEqualsNoCase(word, u"[ASIO]")) return kSoundDeviceAsio;
  if (TextEqualsNoCase(word, u"[CoreAudio]")) return kSoundDeviceRenderRing;
  return kSoundDeviceLoopBuffer;
}

void ResolveSoundDeviceText(LSoundDevice& out, const char16_t* text) {
  std::u16string plain;
  // "[MME] Speakers" gives the plain name "Speakers", while the kind is parsed from the whole text
  // further down. An opening bracket that is never closed leaves the name empty and so leads to
  // the default device.
  if (text[0] == u'[') {
    const char16_t* close = FindCharW(text, u']');
    if (close) {
      ++close;
      while (*close && *close <= 32) ++close;
      plain = close;
    }
  } else {
    plain = text;
  }
  // Matches text such as "[DirectSound] [Default Sound Out]". The bare form has already lost its
  // brackets above, is empty here and takes the default path.
  if (plain == u"[Default Sound Out]") plain = kDefaultPlayback;
  int32_t kind = ParseSoundDevicePrefix(text);
  if (plain.empty())
    InitDefaultSoundDevice(out);
  else
    FindSoundOutputDevice(out, plain.c_str(), kind);
}

LSoundDevice LSoundDevice::FromName(const char16_t* text) {
  LSoundDevice device;
  // Null is treated as empty text, which gives the default device.
  ResolveSoundDeviceText(device, text ? text : u"");
  return device;
}

void ReadSoundDeviceSetting(LSoundDevice& out, const char16_t* section, const char16_t* valueName) {
  char16_t text[kSoundNameChars] = {};
  ReadSettingString(section, valueName, u"", text);
  // Ends the text within the array even when the setting fills it.
  text[kSoundNameChars - 1] = 0;
  ResolveSoundDeviceText(out, text);
}

// Searches the entries of one kind and fills in the descriptor. Indexes are worked out one-based
// and lowered at the end, so a loop-buffer name that is not found comes out as -1. With 3 hints
// the count is 4: loop-buffer entries get 0 to 3 and render-ring entries 4 to 6. Names of other
// kinds are not searched and keep kSoundDeviceNone.
void FindSoundOutputDevice(LSoundDevice& out, const char16_t* name, int32_t kind) {
  out.kind = kSoundDeviceNone;
  out.pcmName[0] = 0;
  CopyName(out.plainName, name);
  out.displayName[0] = 0;
  out.listIndex = 0;
  int count = CountDirectSoundDevices();
  if (kind == kSoundDeviceLoopBuffer) {
    if (!name[0]) {
      SetDefaultDirectSoundDevice(out);
      return;
    }
    std::vector<std::u16string> names;
    ListDirectSoundNames(&names);
    out.kind = kSoundDeviceLoopBuffer;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] != name) continue;
      out.listIndex = static_cast<int32_t>(i) + 1;
      Display(out.displayName, u"[DirectSound]", names[i]);
      CopyName(out.plainName, names[i]);
      // The primary device keeps the empty PCM name, as the system default.
      if (i > 0) {
        std::vector<LSoundHint> hints;
        Hints(true, &hints);
        // The hints were listed again and may be fewer by now, hence the check. Entry i is hint i
        // - 1, because the default takes place 0.
        if (i - 1 < hints.size()) CopyPcm(out.pcmName, hints[i - 1].name);
      }
      break;
    }
  } else {
    out.listIndex = count;
    if (kind == kSoundDeviceRenderRing) {
      std::vector<std::u16string> names;
      ListCoreAudioOutputNames(&names);
      int32_t base = count;
      for (size_t i = 0; i < names.size(); ++i) {
        // The search goes on after a match, so the last of several equal descriptions wins, as in
        // FindCoreAudioOutputPcm, which later finds the PCM for this name.
        if (names[i] != name) continue;
        out.kind = kSoundDeviceRenderRing;
        out.listIndex = base + static_cast<int32_t>(i) + 1;
        Display(out.displayName, u"[CoreAudio]", names[i]);
      }
    }
  }
  out.listIndex -= 1;
}

std::u16string FormatCoreAudioInputName(const std::u16string& endpointName) {
  // The streaming entry is shown without a prefix, and FindSoundInputDevice compares against this
  // same form.
  if (endpointName == kStreamingAudio) return endpointName;
  return u"[CoreAudio] " + endpointName;
}

namespace {

// Both lists come from one fetch of the hints, so equal positions mean the same device. The
// described list is one longer because of the streaming entry at its end.
void ListInputs(std::vector<std::u16string>* plain, std::vector<std::u16string>* described) {
  std::vector<LSoundHint> hints;
  Hints(false, &hints);
  plain->clear();
  described->clear();
  for (const LSoundHint& h : hints) {
    plain->push_back(Wide(h.name));
    described->push_back(Wide(h.description));
  }
  described->push_back(kStreamingAudio);
  plainInputCount = static_cast<int>(plain->size());
  describedInputCount = static_cast<int>(described->size());
}

}  // namespace

void FindSoundInputDevice(LSoundInputDevice& out, const char16_t* name, int32_t channelEntry) {
  out = LSoundInputDevice{};
  out.channelEntry = channelEntry;
  std::vector<std::u16string> plain, described;
  ListInputs(&plain, &described);
  for (size_t i = 0; i < plain.size(); ++i) {
    // Hints with an empty name are passed over, so an unset setting does not match one.
    if (!plain[i].empty() && plain[i] == name) {
      out.listIndex = static_cast<int32_t>(i) + 1;
      return;
    }
  }
  for (size_t i = 0; i < described.size(); ++i) {
    if (FormatCoreAudioInputName(described[i]) == name) {
      out.kind = 2;
      out.describedFlag = 1;
      // Described entries follow the plain ones: with 3 hints, plain names have 1 to 3,
      // descriptions 4 to 6 and the streaming entry 7.
      out.listIndex = static_cast<int32_t>(plain.size() + i) + 1;
      return;
    }
  }
}

std::u16string GetSoundInputName(int32_t index) {
  std::vector<std::u16string> plain, described;
  // Runs before the early returns, so the input counters are refreshed for every index.
  ListInputs(&plain, &described);
  if (index == 0) return kDefaultSoundIn;
  if (index < 0) return u"";
  size_t i = static_cast<size_t>(index) - 1;
  if (i < plain.size()) return plain[i];
  // Now counts from the first described entry: with 3 hints, index 7 gives 6 - 3 = 3, the
  // streaming entry.
  i -= plain.size();
  if (i < described.size()) return FormatCoreAudioInputName(described[i]);
  return u"";
}

void ReadSoundInputSetting(LSoundInputDevice& out, const char16_t* valueName) {
  char16_t text[kSoundNameChars] = {};
  ReadSettingString(u"Settings", valueName, u"", text);
  text[kSoundNameChars - 1] = 0;
  char16_t channelName[kSoundNameChars];
  LFixedStringW target(channelName, kSoundNameChars);
  // The channel is kept beside the device under the value name with "Channel" added, and reads as
  // entry 0 when it is not set.
  FormatString(&target, u"%sChannel", FormatArgs(valueName).data());
  channelName[target.length] = 0;
  FindSoundInputDevice(out, text, ReadSettingInt(u"Settings", channelName, 0));
}

void WriteSoundInputSetting(const char16_t* valueName, const LSoundInputDevice& device) {
  // Stored by name and not by index, because indexes shift when devices come or go.
  // ReadSoundInputSetting looks the name up again.
  WriteSettingString(u"Settings", valueName, GetSoundInputName(device.listIndex).c_str());
  char16_t channelName[kSoundNameChars];
  LFixedStringW target(channelName, kSoundNameChars);
  FormatString(&target, u"%sChannel", FormatArgs(valueName).data());
  channelName[target.length] = 0;
  WriteSettingInt(u"Settings", channelName, device.channelEntry);
}

std::u16string ChannelEntryName(int32_t channels, int32_t entry) {
  // Entries count from 0 and the names from 1, so entry 2 of 6 is "Channel 3".
  if (entry < 0 || entry >= channels) return u"";
  if (channels == 1) return u"Channel 1: Mono";
  if (channels == 2) return entry == 0 ? u"Channel 1: Left" : u"Channel 2: Right";
  char16_t text[32];
  LFixedStringW target(text, 32);
  FormatString(&target, u"Channel %d", FormatArgs(entry + 1).data());
  return std::u16string(text, target.length);
}

namespace {

// The record mixer's sources of a plain entry.
void PlainInputSources(int32_t index, std::vector<std::string>* sources) {
  LSoundInputDevice device;
  device.listIndex = index;
  bool loopback = false;
  const std::string pcmName = FindSoundInputPcm(device, &loopback);
  sources->clear();
  if (!pcmName.empty()) ListRecordMixerSources(pcmName.c_str(), sources);
}

bool SpeaksOfMonitor(const std::string& text) {
  std::string lower = text;
  // Lowers only A to Z, which leaves the bytes of multi-byte UTF-8 characters as they are.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("monitor") != std::string::npos;
}

}  // namespace

std::string FindSoundInputPcm(const LSoundInputDevice& device, bool* loopback) {
  *loopback = false;
  std::vector<LSoundHint> hints;
  Hints(false, &hints);
  const int32_t plainEnd = static_cast<int32_t>(hints.size());
  const int32_t index = device.listIndex;
  if (index == 0) return "default";
  // With n hints, 1 to n are plain, n + 1 to 2n described, and 2n + 1 is the streaming entry. With
  // 3 hints, indexes 2 and 5 both lead to the second hint.
  if (index < 0 || index > 2 * plainEnd + 1) return "";
  if (index <= plainEnd) return hints[static_cast<size_t>(index - 1)].name;
  if (index <= 2 * plainEnd) return hints[static_cast<size_t>(index - plainEnd - 1)].name;
  *loopback = true;
  // The streaming entry records from the first hint that mentions a monitor. If none does, the
  // name is empty but the loopback flag stays set.
  for (const LSoundHint& h : hints)
    if (SpeaksOfMonitor(h.name) || SpeaksOfMonitor(h.description)) return h.name;
  return "";
}

int32_t CountSoundInputChannels(int32_t index) {
  std::vector<std::u16string> plain, described;
  ListInputs(&plain, &described);
  int32_t plainEnd = static_cast<int32_t>(plain.size());
  if (index < 0 || index > plainEnd + static_cast<int32_t>(described.size())) return 0;
  // Plain inputs: the mixer entry, then the record mixer's sources;
  // described ones one entry per channel of what the device prefers, 2 when
  // it cannot be asked.
  if (index <= plainEnd) {
    // Index 0, the default input, is also counted here, through the PCM named "default".
    std::vector<std::string> sources;
    PlainInputSources(index, &sources);
    return 1 + static_cast<int32_t>(sources.size());
  }
  LSoundInputDevice device;
  device.kind = 2;
  device.listIndex = index;
  bool loopback = false;
  const std::string pcmName = FindSoundInputPcm(device, &loopback);
  // Opens the device just long enough to ask for its format. If that is not possible, channels
  // stays 0 and the fallback below applies.
  LPcmInput* pcm = pcmName.empty() ? nullptr : OpenCapturePcm(pcmName.c_str());
  int32_t rate = 0, channels = 0;
  if (pcm) pcm->GetNativeFormat(&rate, &channels);
  delete pcm;
  return channels > 0 && channels <= 255 ? channels : 2;
}

std::u16string GetSoundInputChannelName(int32_t index, int32_t entry) {
  // For a described entry this opens the capture device briefly, so naming all its channels in a
  // loop opens it once per name.
  int32_t count = CountSoundInputChannels(index);
  if (entry < 0 || entry >= count) return u"";
  std::vector<std::u16string> plain, described;
  ListInputs(&plain, &described);
  if (index <= static_cast<int32_t>(plain.size())) {
    if (entry == 0) return u"Windows Record Mixer";
    std::vector<std::string> sources;
    PlainInputSources(index, &sources);
    // Entry 0 is the mixer itself, so entry 1 is the first source. The sources were listed again
    // after the count and may be fewer, hence the check.
    return static_cast<size_t>(entry) <= sources.size() ? Wide(sources[static_cast<size_t>(entry) - 1]) : u"";
  }
  return ChannelEntryName(count, entry);
}

namespace {

bool StartSettings(const char16_t* tab) {
  // Ends in null in the manner of argv. The tabs of pavucontrol count from 1, with playback first
  // and recording second.
  const char16_t* arguments[] = {u"pavucontrol", tab, nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  return PlatformSpawnDetached(spawn);
}

}  // namespace

bool OpenPlaybackControlPanel() { return StartSettings(u"--tab=1"); }
bool OpenRecordingControlPanel() { return StartSettings(u"--tab=2"); }
