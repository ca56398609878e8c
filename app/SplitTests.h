// A/B feature switches: each switch is decided at random the first time it
// is asked on a machine and the decision is kept in "SVar" of section
// "Software", so the same user always sees the same variant.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/text/Strings.h"

// "SVar" is a run of entries without separators: a four-character code on is
// stored as itself ("Iscd"), off with its fourth character raised by 12
// ("Iscp"); a longer code as the code followed by "on" or "off"; a pair
// switch as its on-name or off-name.

// True when the switch of the code is on; decides and stores it when absent.
bool IsSplitTestOn(const char16_t* code);
// True when "SVar" contains onName anywhere, false when it contains offName;
// otherwise decides, appends the chosen name and stores it.
bool PickSplitTestVariant(const char16_t* onName, const char16_t* offName);
// The whole "SVar" text (empty when missing).
void ReadSplitTestText(LStringW* target);

// The coding under those. FindSplitTestCode: 1 on, 0 off, -1 not present.
int32_t FindSplitTestCode(const char16_t* code, const char16_t* text);
// Draws a bit, appends the code's entry to text, stores text as "SVar" and
// returns the bit.
bool AssignSplitTestCode(const char16_t* code, LStringW* text);
// The next bit of the process-wide pool of 31 random bits, refilled from
// MakeSplitTestSeed when empty or after 31 draws.
bool DrawSplitTestBit();
// A 31-bit non-negative value mixed from the clock, the computer name and
// the thread's random generator.
uint32_t MakeSplitTestSeed();

// Test seam: the pool is refilled from source instead (null restores the
// seed); either way the pool is emptied.
using LSplitTestSeedSource = uint32_t (*)();
void SetSplitTestSeedSourceForTesting(LSplitTestSeedSource source);

// The once-per-process answer of one switch (a code, or an on-name and an
// off-name): the first Get() decides, later calls return the same answer
// even when "SVar" changes. Define one per switch where it is consulted:
//   LCachedSplitTest g_splash{u"RODUVIDOSplashv2on", u"RODUVIDOSplashv2off"};
class LCachedSplitTest {
 public:
  constexpr explicit LCachedSplitTest(const char16_t* code) : code_(code), offName_(nullptr) {}
  constexpr LCachedSplitTest(const char16_t* onName, const char16_t* offName) : code_(onName), offName_(offName) {}
  bool Get();

 private:
  const char16_t* code_;
  const char16_t* offName_;
  std::atomic<int8_t> answer_{-1};
};

// The setting "AutoCutCloseGaps" of section "Settings", with the switch
// "N8jc" as its default.
bool ReadAutoCutCloseGaps();
