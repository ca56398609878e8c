/*
 * Checks how an adapter is chosen from an injected list, and how that choice and the list itself
 * are kept in the settings. A test fills the fixture's list, saves or probes, then reads back the
 * chosen index, the stored entries or the global capabilities. A stored choice of -2 means
 * automatic and -1 means no GPU, while other values are indices into the list. The stored list
 * acts as a fingerprint: once the hardware differs from it, the saved choice no longer counts.
 */
#include "gpu/GpuAdapterChoice.h"

#include <string>

#include "FakeAdapters.h"
#include "Utf.h"
#include "base/system/GpuFacts.h"
#include "gpu/GpuDevice.h"

namespace {

// A missing setting reads as an empty string through the default.
std::u16string Read(const char16_t* name) {
  char16_t text[260] = {};
  ReadSettingString(u"Settings", name, u"", text);
  return text;
}

class AdapterChoiceTest : public GpuTest {};

TEST_F(AdapterChoiceTest, FirstRunWritesListAndChoosesLargestMemoryFirstOnTies) {
  list.adapters = {MakeAdapter(u"Basic", kBasicRenderVendor, kBasicRenderDevice, 1 << 30),
                   MakeAdapter(u"Card A", 0x10DE, 0x1B80, 4ull << 30),
                   MakeAdapter(u"Card B", 0x1002, 0x67DF, 4ull << 30)};
  // Both cards have 4 GB, so the tie goes to the lower index, 1. The result is not stored as a
  // fixed choice: the setting below still says automatic.
  EXPECT_EQ(GetChosenGpuAdapter(), 1);
  EXPECT_EQ(ReadSettingInt(u"Settings", u"GPU_Default", 99), -2);
  EXPECT_EQ(ReadSettingInt(u"Settings", u"GPU_AdapterCount", 0), 3);
  // Entry numbers count from zero, so GPU1 is the adapter at index 1. The fields are hexadecimal,
  // and 4 GB is 100000000.
  EXPECT_EQ(Read(u"GPU1"), u"10DE 1B80 12345678 A1 100000000 Card A");
  EXPECT_FALSE(HasGpuAdapterListChanged());
}

TEST_F(AdapterChoiceTest, OneByteOfMemoryChangesTheFingerprintAndFallsBackToAutomatic) {
  list.adapters = {MakeAdapter(u"Small", 0x8086, 0x3E92, 1000), MakeAdapter(u"Big", 0x10DE, 1, 2000)};
  // Index 0 is saved although automatic choice would take the bigger adapter, which makes the two
  // outcomes distinguishable.
  SaveGpuAdapterList(0);
  EXPECT_EQ(ChooseGpuAdapter(), 0);  // the stored choice holds
  list.adapters[0].dedicatedVideoMemory = 1001;
  EXPECT_TRUE(HasGpuAdapterListChanged());
  EXPECT_EQ(GetGpuChoice(), -2);
  EXPECT_EQ(ChooseGpuAdapter(), 1);
  // The outdated 0 in the settings has been replaced by automatic as well, so it cannot come back
  // on a later run.
  EXPECT_EQ(ReadSettingInt(u"Settings", u"GPU_Default", 99), -2);
}

TEST_F(AdapterChoiceTest, NoGpuChoicesAndNoQualifyingAdapter) {
  list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1 << 20)};
  SaveGpuAdapterList(-1);
  EXPECT_EQ(ChooseGpuAdapter(), -1);
  SaveGpuAdapterList(5);  // a stored index without an adapter: no GPU this run
  EXPECT_EQ(ChooseGpuAdapter(), -1);
  list.adapters[0].dedicatedVideoMemory = 0;
  // Saving again brings the stored list in line with the changed memory, so the -1 below comes
  // from the adapter having no video memory and not from a changed fingerprint.
  SaveGpuAdapterList(-2);
  EXPECT_EQ(ChooseGpuAdapter(), -1);
}

TEST_F(AdapterChoiceTest, ProductionListRunsWithoutGpu) {
  // Null selects the production list in place of the fixture's.
  SetGpuAdapterList(nullptr);
  ProbeGpuDevices();
  // A finished probe that found nothing differs from no probe at all: probed is set while usable
  // stays false.
  EXPECT_TRUE(g_gpuCapabilities.probed);
  EXPECT_FALSE(g_gpuCapabilities.usable);
  char16_t text[512];
  GetGpuDescription(text);
  EXPECT_EQ(std::u16string(text), u"LGPU not supported, or support disabled");
}

TEST_F(AdapterChoiceTest, EntryParsingIsChecked) {
  LGpuAdapterDesc d;
  EXPECT_TRUE(ParseGpuAdapterEntry(u"10DE 1B80 0 A1 FF Card", &d));
  EXPECT_EQ(d.deviceId, 0x1B80u);
  EXPECT_EQ(d.dedicatedVideoMemory, 0xFFu);
  EXPECT_EQ(std::u16string(d.description), u"Card");
  // The rejected entries lack a name, hold a non-hexadecimal size, exceed 32 bits in the vendor,
  // exceed 64 bits in the memory, or are empty.
  const char16_t* bad[] = {u"10DE 1B80 0 A1", u"10DE 1B80 0 A1 XYZ Card", u"1FFFFFFFF 1 0 0 5 Card",
                           u"1 1 0 0 1FFFFFFFFFFFFFFFF Card", u""};
  for (const char16_t* text : bad) {
    EXPECT_FALSE(ParseGpuAdapterEntry(text, &d)) << U8(text);
    // A failed parse must clear the output: before the first bad entry it still holds vendor 10DE
    // from the good one.
    EXPECT_EQ(d.vendorId, 0u);
  }
}

TEST_F(AdapterChoiceTest, AdapterNamesSkipTheBasicRenderDriver) {
  list.adapters = {MakeAdapter(u"Card A", 1, 1, 1), MakeAdapter(u"Basic", kBasicRenderVendor, kBasicRenderDevice, 1),
                   MakeAdapter(u"Card C", 2, 2, 1)};
  int32_t cursor = 0;
  char16_t text[128];
  ASSERT_TRUE(GetNextGpuAdapterName(&cursor, text));
  // The cursor is left one past the adapter returned, so cursor - 1 is its index in the full list.
  // Skipped adapters still count, which is why Card C is 2 and not 1.
  EXPECT_EQ(cursor - 1, 0);
  ASSERT_TRUE(GetNextGpuAdapterName(&cursor, text));
  EXPECT_EQ(std::u16string(text), u"Card C");
  EXPECT_EQ(cursor - 1, 2);
  EXPECT_FALSE(GetNextGpuAdapterName(&cursor, text));
}

TEST_F(AdapterChoiceTest, DescriptionAndCapabilities) {
  list.adapters = {MakeAdapter(u"Software Adapter", 0x8086, 0x1234, 2048ull * 1024, 0x9100)};
  list.adapters[0].sharedSystemMemory = 4096ull * 1024;
  // The version packs four 16-bit parts, highest first, here 27, 20, 100 and 9999.
  list.adapters[0].driverVersion = (27ull << 48) | (20ull << 32) | (100ull << 16) | 9999;
  ProbeGpuDevices();
  const LGpuDeviceCapabilities& c = g_gpuCapabilities;
  EXPECT_TRUE(c.usable);
  EXPECT_FALSE(c.level11);
  EXPECT_EQ(c.largestTextureSide, 2048);
  EXPECT_TRUE(c.intel);
  EXPECT_EQ(c.vendorClass, 0x8086);
  EXPECT_EQ(std::u16string(c.driverVersionText), u"27.20.100 Build 9999");
  EXPECT_TRUE(GpuUsableFlag());
  char16_t text[512];
  GetGpuDescription(text);
  // The text names the feature level and not the adapter's own description. Memory is given in
  // units of 1024 bytes.
  EXPECT_EQ(std::u16string(text), u"Feature Level 9_x Adapter, Feature 9_1, Max_VRAM 2048 KB, Max_Shared 4096 KB");
}

// These functions depend on their argument alone, so no fixture or adapter is needed. Vendor
// 0x1022 shares the class of 0x1002, and an unlisted vendor gets class 0.
TEST(GpuLevels, TextureSidesAndVendorClasses) {
  struct { int32_t level, side; } sides[] = {{0x9100, 2048}, {0x9300, 4096}, {0xA000, 8192}, {0xA100, 8192},
                                             {0xB000, 16384}, {0xB100, 16384}};
  for (auto s : sides) EXPECT_EQ(LargestTextureSideForLevel(s.level), s.side) << s.level;
  EXPECT_EQ(VendorClassOf(0x1022), 0x1002);
  EXPECT_EQ(VendorClassOf(0x10DE), 0x10DE);
  EXPECT_EQ(VendorClassOf(0x5143), 0);
}

}  // namespace
