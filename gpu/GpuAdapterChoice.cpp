/*
 * Decides which adapter index the GPU runs on and remembers that decision for the process. A
 * stored fingerprint of the adapters is compared with the live list; when they differ, the
 * fingerprint is rewritten and the stored choice falls back to -2, meaning automatic. Automatic
 * choice takes the hardware adapter with the most dedicated memory, while -1 means no GPU and an
 * index of 0 or more names one adapter. The remaining functions serve the options list and the
 * system information text.
 */
#include "gpu/GpuAdapterChoice.h"

#include <cstring>
#include <mutex>

#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"

namespace {

constexpr char16_t kSection[] = u"Settings";

// Guards the two values below. It is held while the choice is made, so concurrent first callers
// decide once; ChooseGpuAdapter must therefore not call back into GetChosenGpuAdapter.
std::mutex g_adapterLock;
// A separate flag is needed because -1 is itself a valid decision.
bool g_chosenDecided = false;
int32_t g_chosen = -1;

size_t Length(const char16_t* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

void EntryName(uint32_t n, char16_t* name) {
  LFixedStringW text(name, 13);
  FormatString(&text, u"GPU%u", FormatArgs(n).data());
  text.Terminate();
}

// One hexadecimal number followed by a space or the end; checked for overflow.
bool ParseHex(const char16_t*& s, uint64_t max, uint64_t* value) {
  while (*s == u' ') ++s;
  uint64_t v = 0;
  int digits = 0;
  for (;; ++s, ++digits) {
    int d;
    if (*s >= u'0' && *s <= u'9') d = *s - u'0';
    else if (*s >= u'A' && *s <= u'F') d = *s - u'A' + 10;
    else if (*s >= u'a' && *s <= u'f') d = *s - u'a' + 10;
    else break;
    // Tests v * 16 + d <= max without computing it. For max 0xFFFFFFFF, v = 0x0FFFFFFF still
    // accepts a digit F, while 0x10000000 accepts none.
    if (v > (max - d) / 16) return false;
    v = v * 16 + d;
  }
  *value = v;
  // Needs at least one digit, and refuses a number that runs into other text, such as "12G".
  return digits > 0 && (*s == u' ' || *s == 0);
}

}  // namespace

// The longest entry is 4 x 8 + 16 digits, 5 spaces and 128 characters, 181 in all, so it fits in
// 260.
void FormatGpuAdapterEntry(const LGpuAdapterDesc& d, char16_t* out) {
  LFixedStringW text(out, 260);
  FormatString(&text, u"%X %X %X %X %llX %.128ls",
               FormatArgs(d.vendorId, d.deviceId, d.subSysId, d.revision, d.dedicatedVideoMemory,
                          d.description).data());
  text.Terminate();
}

bool ParseGpuAdapterEntry(const char16_t* text, LGpuAdapterDesc* desc) {
  *desc = LGpuAdapterDesc{};
  const char16_t* s = text;
  uint64_t v[5];
  for (int i = 0; i < 5; ++i) {
    if (!ParseHex(s, i < 4 ? 0xFFFFFFFFull : ~0ull, &v[i])) {
      *desc = LGpuAdapterDesc{};
      return false;
    }
  }
  // Skips just the separator; further spaces belong to the description.
  if (*s == u' ') ++s;
  // Five full-length numbers with their spaces take 53 characters, so only padded text gets this
  // far. The fields are still zero here.
  if (s - text >= 132) return false;
  desc->vendorId = static_cast<uint32_t>(v[0]);
  desc->deviceId = static_cast<uint32_t>(v[1]);
  desc->subSysId = static_cast<uint32_t>(v[2]);
  desc->revision = static_cast<uint32_t>(v[3]);
  desc->dedicatedVideoMemory = v[4];
  // Stops at 127 so that the zeroed array keeps a terminator.
  size_t n = Length(s, 127);
  std::memcpy(desc->description, s, n * sizeof(char16_t));
  return true;
}

bool IsHardwareAdapter(const LGpuAdapterDesc* desc) {
  return desc && !(desc->vendorId == kBasicRenderVendor && desc->deviceId == kBasicRenderDevice);
}

bool HasGpuAdapterListChanged() {
  int32_t n = ReadSettingInt(kSection, u"GPU_AdapterCount", 0) - 1;
  if (n < 0) return true;
  LGpuAdapterList* list = GetGpuAdapterList();
  // Starts at the last stored index, so a list that has shrunk is noticed on the first step.
  for (int32_t i = n; i >= 0; --i) {
    char16_t name[13], text[260] = {};
    EntryName(static_cast<uint32_t>(i), name);
    if (!ReadSettingString(kSection, name, u"", text) || !text[0]) return true;
    LGpuAdapterDesc stored, actual;
    // An entry that does not parse is compared as an all-zero adapter.
    ParseGpuAdapterEntry(text, &stored);
    if (!list->Describe(i, &actual)) return true;
    if (std::memcmp(stored.description, actual.description, sizeof stored.description) != 0) {
      // Only up to the first terminator counts.
      size_t a = Length(stored.description, 128), b = Length(actual.description, 128);
      if (a != b || std::memcmp(stored.description, actual.description, a * sizeof(char16_t)) != 0) return true;
    }
    if (stored.vendorId != actual.vendorId || stored.deviceId != actual.deviceId ||
        stored.subSysId != actual.subSysId || stored.revision != actual.revision ||
        stored.dedicatedVideoMemory != actual.dedicatedVideoMemory)
      return true;
  }
  return false;
}

// With no adapters the stored count is 0, which HasGpuAdapterListChanged reports as a change.
bool SaveGpuAdapterList(int32_t choice) {
  LGpuAdapterList* list = GetGpuAdapterList();
  int32_t count = 0;
  LGpuAdapterDesc desc;
  while (list->Describe(count, &desc)) {
    char16_t name[13], text[260];
    EntryName(static_cast<uint32_t>(count), name);
    FormatGpuAdapterEntry(desc, text);
    WriteSettingString(kSection, name, text);
    ++count;
  }
  WriteSettingInt(kSection, u"GPU_AdapterCount", count);
  WriteSettingInt(kSection, u"GPU_Default", choice);
  return true;
}

int32_t ChooseGpuAdapter() {
  LGpuAdapterList* list = GetGpuAdapterList();
  int32_t choice = ReadSettingInt(kSection, u"GPU_Default", -2);
  // Returned before the list is checked, so a disabled GPU stays disabled when adapters change.
  if (choice == -1) return -1;
  // After a change the stored index may name a different adapter, so it is dropped.
  if (HasGpuAdapterListChanged()) {
    SaveGpuAdapterList(-2);
    choice = -2;
  }
  LGpuAdapterDesc desc;
  if (choice >= 0) {
    if (!list->Describe(choice, &desc)) return -1;
    if (IsHardwareAdapter(&desc)) return choice;
  }
  int32_t best = -1;
  uint64_t bestMemory = 0;
  for (int32_t i = 0; list->Describe(i, &desc); ++i) {
    if (!IsHardwareAdapter(&desc)) continue;
    // Strictly greater: ties keep the lower index, and an adapter reporting no dedicated memory is
    // not picked.
    if (desc.dedicatedVideoMemory > bestMemory) {
      bestMemory = desc.dedicatedVideoMemory;
      best = i;
    }
  }
  return best;
}

int32_t GetChosenGpuAdapter() {
  std::lock_guard<std::mutex> hold(g_adapterLock);
  if (!g_chosenDecided) {
    g_chosen = ChooseGpuAdapter();
    g_chosenDecided = true;
  }
  return g_chosen;
}

void ForgetChosenGpuAdapter() {
  std::lock_guard<std::mutex> hold(g_adapterLock);
  g_chosenDecided = false;
  g_chosen = -1;
}

int32_t GetGpuChoice() {
  if (HasGpuAdapterListChanged()) return -2;
  return ReadSettingInt(kSection, u"GPU_Default", -2);
}

void SaveGpuChoice(int32_t choice) { SaveGpuAdapterList(choice); }

bool GetNextGpuAdapterName(int32_t* cursor, char16_t* text) {
  LGpuAdapterList* list = GetGpuAdapterList();
  LGpuAdapterDesc desc;
  while (list->Describe(*cursor, &desc)) {
    // Advanced before the hardware test, so skipped adapters are not seen again. After a success
    // the returned adapter's index is *cursor - 1, which can differ from its position among the
    // names.
    ++*cursor;
    if (!IsHardwareAdapter(&desc)) continue;
    size_t n = Length(desc.description, 127);
    std::memcpy(text, desc.description, n * sizeof(char16_t));
    text[n] = 0;
    return true;
  }
  return false;
}

void GetGpuDescription(char16_t* out) {
  LStringW text;
  // This text stands unless a working device and its description are found below.
  AppendFormatString(&text, u"LGPU not supported, or support disabled", FormatArgs().data());
  int32_t chosen = GetChosenGpuAdapter();
  LGpuDevice* slot = nullptr;
  LGpuDevice* device = chosen >= 0 ? GetGpuDevice(&slot) : nullptr;
  LGpuAdapterDesc d;
  if (device && device->HasDevice() && GetGpuAdapterList()->Describe(chosen, &d)) {
    text.Clear();
    if (Length(d.description, 128) == 16 && std::memcmp(d.description, u"Software Adapter", 32) == 0)
      AppendFormatString(&text, u"Feature Level 9_x Adapter", FormatArgs().data());
    else
      AppendFormatString(&text, u"%.127ls, PCI_Vendor_%04X_Device_%04X",
                         FormatArgs(d.description, d.vendorId, d.deviceId).data());
    // The major version sits in bits 12 and up, the minor in bits 8 to 11: 0xB100 prints as 11_1.
    uint32_t level = static_cast<uint32_t>(device->FeatureLevel());
    AppendFormatString(&text, u", Feature %u_%u, Max_VRAM %llu KB, Max_Shared %llu KB",
                       FormatArgs(level >> 12, (level >> 8) & 0xF, d.dedicatedVideoMemory / 1024,
                                  d.sharedSystemMemory / 1024).data());
  }
  size_t n = text.length < 511 ? text.length : 511;
  std::memcpy(out, text.c_str(), n * sizeof(char16_t));
  out[n] = 0;
}
