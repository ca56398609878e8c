/*
 * Loads VST 2 plug-ins whose real path matches the settings, and runs audio through them. The
 * LVstEffect constructor checks the path, loads the library and opens one instance;
 * CreateProcessor wraps a source in LVstProcessorSource, whose Read feeds that instance block by
 * block through ProcessBlock. Processors made from one effect share its instance, so its mutex
 * serialises processing with state reads and writes. Each processor holds a counted reference, so
 * the effect outlives the streams that use it.
 */
#include "audio/plugins/VstHost.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/plugins/VstInterface.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/AudioFilterSource.h"
#include "base/system/SettingsAccess.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "platform/SharedLibrary.h"

namespace {

// The largest number of frames passed to a plug-in in one call. The channel buffers are allocated
// at this size and ProcessBlock announces it to the plug-in, so both depend on it.
constexpr int32_t kBlock = 8192;

// Plug-ins may call this from inside their entry point, before any record has been returned, so it
// uses nothing but the opcode.
intptr_t HostCallback(LVstPluginRecord*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == kVstHostVersion ? 2400 : 0;
}

// Resolves a path to its real form; a null, empty or unresolvable path gives an empty string,
// which callers must treat as no match.
std::u16string Canonical(const char16_t* path) {
  char16_t out[4096] = {};
  if (!path || !*path || !PlatformCanonicalPath(path, out, 4096)) return u"";
  return out;
}

std::u16string Setting(const char16_t* format, int32_t i) {
  LStringW name;
  AppendFormatW(&name, format, FormatArgs(i).data());
  char16_t value[260] = {};
  ReadSettingString(kVstSettingsSection, name.c_str(), u"", value);
  return value;
}

class LVstProcessorSource final : public LAudioFilterSource {
 public:
  // Needs an effect whose plugin is not null; CreateProcessor tests that first. The channel
  // buffers follow the plug-in's own counts, which may differ from the stream's.
  LVstProcessorSource(const LAudioSourceRef& input, LVstEffect* effect) : LAudioFilterSource(input), effect(effect) {
    effect->AddRef();
    const LVstPluginRecord* p = effect->plugin;
    ins.assign(std::max(p->inputCount, 0), std::vector<float>(kBlock, 0.0f));
    outs.assign(std::max(p->outputCount, 0), std::vector<float>(kBlock, 0.0f));
    peakBound = 16.0f;
  }
  ~LVstProcessorSource() override { effect->Release(); }
  void Read(float* buffer, int64_t frames) override {
    std::vector<float*> inPointers, outPointers;
    for (auto& v : ins) inPointers.push_back(v.data());
    for (auto& v : outs) outPointers.push_back(v.data());
    // Long requests are cut to the announced block size: 20000 frames run as 8192, 8192 and 3616.
    for (int64_t done = 0; done < frames;) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBlock, frames - done));
      float* block = buffer + done * channels;
      source->Read(block, n);
      // Interleaved samples are spread into one array per plug-in input. Inputs beyond the
      // stream's channels get silence, so a mono stream feeds only the first input of a stereo
      // plug-in.
      for (size_t c = 0; c < ins.size(); ++c)
        for (int32_t t = 0; t < n; ++t) ins[c][t] = c < channels ? block[t * channels + c] : 0.0f;
      effect->ProcessBlock(inPointers.data(), outPointers.data(), n, sampleRate);
      // Channels the plug-in does not put out keep the input.
      for (size_t c = 0; c < std::min<size_t>(outs.size(), channels); ++c)
        for (int32_t t = 0; t < n; ++t) block[t * channels + c] = outs[c][t];
      done += n;
    }
  }
  LVstEffect* effect;
  std::vector<std::vector<float>> ins, outs;
};

}  // namespace

bool IsTrustedVstPath(const char16_t* path) {
  const std::u16string real = Canonical(path);
  if (real.empty()) return false;
  // The count comes from the settings, so it is clamped to bound the loop, each turn of which
  // resolves a path.
  const int32_t count = std::clamp(ReadSettingInt(kVstSettingsSection, u"Count", 0), 0, 4096);
  for (int32_t i = 0; i < count; ++i)
    if (Canonical(Setting(u"Path%d", i).c_str()) == real) return true;
  const int32_t folders = std::clamp(ReadSettingInt(kVstSettingsSection, u"FolderCount", 0), 0, 256);
  for (int32_t i = 0; i < folders; ++i) {
    std::u16string folder = Canonical(Setting(u"Folder%d", i).c_str());
    if (folder.empty()) continue;
    // The closing slash makes the prefix end at a folder boundary: "/a/vst" becomes "/a/vst/",
    // which "/a/vst2/x.so" does not start with.
    if (folder.back() != u'/') folder += u'/';
    if (real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}

// Each early return leaves plugin null and sets refusal, so IsAvailable reports false. The path is
// copied before any check, so a refused effect still has its name and can be written or cloned by
// path.
LVstEffect::LVstEffect(const char16_t* given) {
  typeRef.get()->kind = kPluginKindVst;
  if (given) {
    size_t n = 0;
    for (; given[n] && n < 259; ++n) path[n] = given[n];
    path[n] = 0;
  }
  if (!path[0]) {
    refusal = u"No plug-in file is named.";
    return;
  }
  // This comes before the library is loaded, because loading a shared library can already run code
  // from it.
  if (!IsTrustedVstPath(path)) {
    refusal = u"The plug-in is not in the scanned plug-in list or a plug-in folder; it is not loaded.";
    return;
  }
  char16_t real[4096] = {};
  PlatformCanonicalPath(path, real, 4096);
  LUtf8Buf narrow(real);
  void* library = PlatformLoadLibrary(narrow.text);
  auto entry = library ? reinterpret_cast<LVstEntryPoint>(PlatformGetSymbol(library, kVstEntryName)) : nullptr;
  LVstPluginRecord* p = entry ? entry(&HostCallback) : nullptr;
  // The record is checked before any use: ProcessBlock calls processReplacing without a test, and
  // the channel counts size the processor's buffers.
  if (!p || p->magic != kVstMagic || !p->dispatcher || !p->processReplacing || p->inputCount < 0 ||
      p->outputCount < 0 || p->inputCount > 64 || p->outputCount > 64) {
    refusal = u"The file is not a usable VST 2 plug-in.";
    return;
  }
  p->dispatcher(p, kVstOpOpen, 0, 0, nullptr, 0.0f);
  // Set only after the open call, so the destructor sends its closing calls only to an opened
  // instance.
  plugin = p;
}

LVstEffect::~LVstEffect() {
  if (plugin) {
    // Processing is switched off before the instance is closed.
    plugin->dispatcher(plugin, kVstOpMainsChanged, 0, 0, nullptr, 0.0f);
    plugin->dispatcher(plugin, kVstOpClose, 0, 0, nullptr, 0.0f);
  }
}

// The name is what follows the last slash, or the whole path without one. The buffer must hold 260
// characters, the terminator included.
char16_t* LVstEffect::GetName(char16_t* buffer) {
  const char16_t* slash = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'/') slash = p + 1;
  size_t n = 0;
  for (; slash[n] && n < 259; ++n) buffer[n] = slash[n];
  buffer[n] = 0;
  return buffer;
}

// Loads a second instance from the same path and copies the state across, so later changes to one
// do not reach the other. The copy starts with a reference count of zero.
LAudioEffect* LVstEffect::Clone() {
  LVstEffect* copy = CheckedNew<LVstEffect>(path);
  if (copy && copy->plugin && plugin) {
    std::vector<uint8_t> state = GetState();
    copy->SetState(state.data(), state.size());
  }
  return copy;
}

std::vector<uint8_t> LVstEffect::GetState() {
  std::vector<uint8_t> bytes;
  if (!plugin) return bytes;
  // The mutex is not recursive, so code holding it must not call GetState, SetState or
  // ProcessBlock.
  std::lock_guard<std::mutex> hold(lock);
  if (plugin->flags & kVstFlagProgramChunks) {
    void* data = nullptr;
    intptr_t size = plugin->dispatcher(plugin, kVstOpGetChunk, 1, 0, &data, 0.0f);
    // The plug-in only lends a pointer to its chunk, so the bytes are copied out while the lock is
    // still held.
    if (data && size > 0 && size < (intptr_t(1) << 30))
      bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    return bytes;
  }
  if (!plugin->getParameter) return bytes;
  // Without a chunk the state is 4 bytes per parameter in index order, so 3 parameters give 12
  // bytes.
  for (int32_t i = 0; i < std::clamp(plugin->parameterCount, 0, 65536); ++i) {
    float v = plugin->getParameter(plugin, i);
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
  }
  return bytes;
}

void LVstEffect::SetState(const uint8_t* bytes, uint64_t size) {
  if (!plugin || !bytes || !size) return;
  std::lock_guard<std::mutex> hold(lock);
  if (plugin->flags & kVstFlagProgramChunks) {
    // The dispatcher takes a pointer to writable memory, so the plug-in gets a copy instead of the
    // caller's constant bytes.
    std::vector<uint8_t> copy(bytes, bytes + size);
    plugin->dispatcher(plugin, kVstOpSetChunk, 1, static_cast<intptr_t>(size), copy.data(), 0.0f);
    return;
  }
  if (!plugin->setParameter) return;
  // The shorter of data and parameter list decides: 14 bytes for 10 parameters set the first 3,
  // and the last 2 bytes are ignored.
  const uint64_t count = std::min<uint64_t>(size / 4, uint64_t(std::clamp(plugin->parameterCount, 0, 65536)));
  for (uint64_t i = 0; i < count; ++i) {
    float v;
    std::memcpy(&v, bytes + i * 4, 4);
    plugin->setParameter(plugin, static_cast<int32_t>(i), v);
  }
}

void LVstEffect::ProcessBlock(float** inputs, float** outputs, int32_t frames, int32_t rate) {
  std::lock_guard<std::mutex> hold(lock);
  // The rate starts at 0, so the first block always prepares the plug-in. Processing is switched
  // off around the change and on again after it; streams of different rates sharing the effect
  // repeat this whenever they alternate.
  if (preparedRate != rate) {
    plugin->dispatcher(plugin, kVstOpMainsChanged, 0, 0, nullptr, 0.0f);
    plugin->dispatcher(plugin, kVstOpSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    plugin->dispatcher(plugin, kVstOpSetBlockSize, 0, kBlock, nullptr, 0.0f);
    plugin->dispatcher(plugin, kVstOpMainsChanged, 0, 1, nullptr, 0.0f);
    preparedRate = rate;
  }
  plugin->processReplacing(plugin, inputs, outputs, frames);
}

void LVstEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (!plugin) {
    *out = source.get() ? source : LAudioSourceRef(nullptr);
    return;
  }
  *out = LAudioSourceRef(CheckedNew<LVstProcessorSource>(source, this));
}
