// Answers about the machine.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/SystemInfo.h"
#include "platform/SystemInfo.h"

// Listed product types map to a name. An unlisted one is shown in unpadded hex, so 7 gives 0x7,
// while type 0 gives an empty name.
TEST(SystemInfo, EditionNamesByProductType) {
  struct Case {
    uint32_t type;
    const char16_t* name;
  } cases[] = {{48, u"Professional"}, {101, u"Home"}, {72, u"Enterprise Evaluation"}, {162, u"Pro for Workstations"},
               {7, u"Product Type: 0x7"}, {0x1AB, u"Product Type: 0x1AB"}, {0, u""}};
  for (const Case& c : cases) {
    char16_t name[260];
    EditionNameOfProductType(c.type, name);
    EXPECT_EQ(std::u16string(name), std::u16string(c.name)) << c.type;
  }
  // Left unfilled, so the check of name[0] shows that the call writes an empty text even when it
  // returns 0.
  char16_t name[260];
  EXPECT_EQ(GetWindowsEditionName(name), 0u);
  EXPECT_EQ(name[0], 0);
}

TEST(SystemInfo, HypervisorsAreKnownBySignatureButNotOnTheirOwnHost) {
  auto leaves = [](bool bit, const char* vendor, uint32_t ebx) {
    LHypervisorLeaves l{};
    l.hypervisorBit = bit;
    // Copies 12 bytes without a terminator, so a vendor literal must hold at least 12; the KVM one
    // spells out three zeros to reach that.
    std::memcpy(l.vendor, vendor, 12);
    l.leaf40000003Ebx = ebx;
    return l;
  };
  EXPECT_TRUE(IsHypervisorPresentFrom(leaves(true, "Microsoft Hv", 0)));
  EXPECT_FALSE(IsHypervisorPresentFrom(leaves(true, "Microsoft Hv", 1u << 12)));  // the host's own system
  EXPECT_TRUE(IsHypervisorPresentFrom(leaves(true, "KVMKVMKVM\0\0\0", 0)));
  EXPECT_TRUE(IsHypervisorPresentFrom(leaves(true, "prl hyperv  ", 0)));
  // A clear hypervisor bit outweighs a known signature, and a set bit is not enough for an unknown
  // one.
  EXPECT_FALSE(IsHypervisorPresentFrom(leaves(false, "VMwareVMware", 0)));
  EXPECT_FALSE(IsHypervisorPresentFrom(leaves(true, "TCGTCGTCGTCG", 0)));

  EXPECT_TRUE(IsMicrosoftVirtualBoard(u"Microsoft Corporation", u"Virtual Machine"));
  EXPECT_FALSE(IsMicrosoftVirtualBoard(u"Microsoft Corporation", u"Surface Pro"));
  EXPECT_FALSE(IsMicrosoftVirtualBoard(u"Dell Inc.", u"Virtual Machine"));
}

TEST(SystemInfo, MemoryFiguresAreThoseOfThisSystem) {
  uint64_t available = GetAvailableMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LT(available, UINT64_MAX);
  EXPECT_GT(GetLargestFreeAddressBlock(), 0u);
  uint64_t own = 0, limit = 0, total = 0;
  EXPECT_TRUE(GetProcessMemoryCounters(&own, &limit, &total));
  EXPECT_GT(own, 0u);
  char16_t antivirus[260] = u"x";
  QueryAntivirusName(antivirus);
  EXPECT_EQ(antivirus[0], 0);
}

TEST(SystemInfo, CoresAreTheDistinctCoresLscpuLists) {
  // lscpu prints a line per logical processor, so two threads of one core give the same
  // "core,socket" text and the set keeps one: 8 threads on 4 cores count as 4.
  FILE* lscpu = popen("lscpu -p=CORE,SOCKET 2>/dev/null", "r");
  if (!lscpu) GTEST_SKIP() << "no lscpu";
  std::set<std::string> cores;
  char line[256];
  while (std::fgets(line, sizeof line, lscpu)) {
    if (line[0] != '#') cores.insert(line);
  }
  pclose(lscpu);
  // popen succeeds once the shell starts, so a missing lscpu shows up here as no output.
  if (cores.empty()) GTEST_SKIP() << "lscpu listed nothing";
  EXPECT_EQ(CountProcessorCores(), cores.size());
}
