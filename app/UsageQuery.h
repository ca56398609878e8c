// The query texts appended to the addresses of the maker's web pages and
// report service: the product query (who and what is asking) and the usage
// query (one counter and one fact, picked at random), and small parameters.
// Each appends to the caller's bounded target and stops at its capacity.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Picks one named value of a section at random, skipping the excluded names
// (a list ended by null; null for none): its name into nameTarget (an array
// of 260) and its decimal value. False when the section is missing, empty,
// or five draws all hit excluded names.
bool PickRandomUsageValue(char16_t* nameTarget, int32_t* value, const char16_t* section,
                          const char16_t* const* excluded);

// The command-use sample, then "&usagestats=<name>%28<n>%29" of a counter
// of "UsageStats" (never "LastFailed" or "LastFailedReason") and
// "&usechoice=<name>%28<n>%29" of "UsageStatsChoice"; a piece with nothing
// to pick is left out.
void AppendUsageQuery(LFixedStringW* target);
// "?software=Roduvido&appname=Roduvido&version=18.65..." with the
// installation's details (see the .cpp for the order).
void AppendProductQuery(LFixedStringW* target);
// "&instsvar=<InstallerSVar>" when the installer's A/B variant is known.
void AppendInstallerSplitTestParam(LFixedStringW* target);
// "&days=<days>&runs=<Runs + 1>".
void AppendDaysRunsParam(LFixedStringW* target, int32_t days);
// "&osclass=<n>&ipprivclass=<A, B, C or empty>".
void AppendNetworkClassParams(LFixedStringW* target);
// "&refdata=<RefData>" when the installer kept referral data.
void AppendRefDataParam(LFixedStringW* target);

// The class of the system's product type that "osclass" carries.
int32_t OsClassOfProductType(uint32_t productType);
// The address class of an IPv4 address (network byte order): "A", "B", "C",
// or empty for 0.x, 127.x and 224.x upwards.
const char16_t* AddressClassOf(uint32_t address);

// What the queries read from the system-information and command-count
// parts of the program, registered from there; until then: no virtual
// machine, product type 0, and no command-use sample.
struct LUsageQuerySources {
  bool (*isVirtualMachine)();
  uint32_t (*productType)();
  void (*appendCommandSample)(LFixedStringW* target);
};
// The table must stay valid while registered; null restores the defaults.
void SetUsageQuerySources(const LUsageQuerySources* sources);
