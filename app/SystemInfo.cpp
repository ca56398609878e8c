/*
 * Answers questions about the machine, mostly by fetching raw facts from the platform layer and
 * deciding over them in small functions. The edition, hypervisor and board checks are split in
 * two: one function reads the facts, another judges given values, so the judgement also works on
 * supplied input. No answer is kept here between calls.
 */
#include "app/SystemInfo.h"

#include <cstring>
#include <initializer_list>

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "platform/MemoryStatus.h"
#include "platform/ModuleMap.h"
#include "platform/Processors.h"
#include "platform/SystemInfo.h"

namespace {

struct LEdition {
  const char16_t* name;
  // A row with fewer than ten types is filled up with zeros, which end it early. The "Home" row
  // uses all ten and has no zero, so the array bound ends it; an eleventh type needs a larger
  // array.
  uint32_t types[10];  // ended by 0
};

// The rows are searched in order and the first match wins, so a type should stand in one row only.
// Type 0 cannot be listed, as it marks the end.
const LEdition kEditions[] = {
    {u"Ultimate", {1, 28, 71}},
    {u"Home", {2, 3, 5, 26, 67, 68, 98, 99, 100, 101}},
    {u"Enterprise", {4, 27, 70, 125, 126}},
    {u"Business", {6, 16}},
    {u"Starter", {11, 47, 66}},
    {u"Professional", {48, 49, 69}},
    {u"Enterprise Evaluation", {72, 129, 130}},
    {u"Education", {121, 122}},
    {u"Pro for Workstations", {161, 162}},
};

// CPUID leaf 0x40000000 as EBX, ECX, EDX.
const char kHypervisorVendors[][12] = {
    {'K', 'V', 'M', 'K', 'V', 'M', 'K', 'V', 'M', 0, 0, 0},
    {'M', 'i', 'c', 'r', 'o', 's', 'o', 'f', 't', ' ', 'H', 'v'},
    {'V', 'M', 'w', 'a', 'r', 'e', 'V', 'M', 'w', 'a', 'r', 'e'},
    {'X', 'e', 'n', 'V', 'M', 'M', 'X', 'e', 'n', 'V', 'M', 'M'},
    {'p', 'r', 'l', ' ', 'h', 'y', 'p', 'e', 'r', 'v', ' ', ' '},
    {'V', 'B', 'o', 'x', 'V', 'B', 'o', 'x', 'V', 'B', 'o', 'x'},
};

// The partition may manage processors: the Hyper-V host's own system.
constexpr uint32_t kCpuManagementBit = 1u << 12;

}  // namespace

uint32_t GetWindowsProductType() { return 0; }

// The target must hold kMaxPath characters. Type 48 gives "Professional"; 123 is in no row and
// gives "Product Type: 0x7B".
void EditionNameOfProductType(uint32_t productType, char16_t* target) {
  target[0] = 0;
  // Zero must leave here: the loop takes it as the end of a row, so it would fall through to the
  // "Product Type" text.
  if (productType == 0) return;
  for (const LEdition& edition : kEditions) {
    for (uint32_t type : edition.types) {
      if (type == 0) break;
      if (type == productType) {
        CopyMaxPathW(target, edition.name);
        return;
      }
    }
  }
  LFixedStringW text(target, kMaxPath);
  FormatString(&text, u"Product Type: 0x%X", FormatArgs(productType).data());
  text.Terminate();
}

uint32_t GetWindowsEditionName(char16_t* target) {
  uint32_t type = GetWindowsProductType();
  EditionNameOfProductType(type, target);
  return type;
}

// Both the hypervisor bit and a listed vendor are needed, so an unknown hypervisor counts as none.
// The management bit overrules a matching vendor.
bool IsHypervisorPresentFrom(const LHypervisorLeaves& leaves) {
  if (!leaves.hypervisorBit || (leaves.leaf40000003Ebx & kCpuManagementBit)) return false;
  for (const char* vendor : kHypervisorVendors) {
    // The signatures are raw bytes without a terminating zero, and the KVM one is padded with
    // zeros, so they are compared by length and not as strings.
    if (std::memcmp(vendor, leaves.vendor, sizeof leaves.vendor) == 0) return true;
  }
  return false;
}

bool IsHypervisorPresent() {
  LHypervisorLeaves leaves;
  PlatformReadHypervisorLeaves(&leaves);
  return IsHypervisorPresentFrom(leaves);
}

bool IsMicrosoftVirtualBoard(const char16_t* vendor, const char16_t* product) {
  return StrCompareW(vendor, u"Microsoft Corporation") == 0 && StrCompareW(product, u"Virtual Machine") == 0;
}

bool IsVirtualMachineByBios() {
  char16_t vendor[kMaxPath];
  char16_t product[kMaxPath];
  PlatformReadBoardIdentity(vendor, product, kMaxPath);
  return IsMicrosoftVirtualBoard(vendor, product);
}

bool IsRunningInSandbox() {
  // The marker files each of them puts at the root of the sandbox.
  for (const char16_t* marker : {u"/.flatpak-info", u"/run/.containerenv", u"/.dockerenv"}) {
    // Finding one marker is enough; the details filled into info are not looked at.
    LFileInfo info;
    if (PlatformGetFileInfo(marker, &info)) return true;
  }
  return false;
}

bool IsCurrentUserAdmin() { return PlatformIsUserAdministrator(); }

void QueryAntivirusName(char16_t* target) { target[0] = 0; }

// A core count of 0 means unknown and is replaced by the logical count, so 4 cores with 8 threads
// give 4, or 8 when the cores are unknown.
uint32_t CountProcessorCores() {
  uint32_t cores = PlatformPhysicalCoreCount();
  return cores ? cores : PlatformProcessorCount();
}

uint64_t GetAvailableMemory() {
  // A status that cannot be read leaves the largest value, as no limit.
  LMemoryStatus status{UINT64_MAX, UINT64_MAX};
  QueryMemoryStatus(&status);
  // Whichever runs out first is the limit: with 3 GiB of address space and 1 GiB of memory left,
  // the result is 1 GiB.
  return status.availableVirtual < status.availablePageFile ? status.availableVirtual : status.availablePageFile;
}

uint64_t GetLargestFreeAddressBlock() { return PlatformLargestFreeAddressRange(); }

bool GetProcessMemoryCounters(uint64_t* processCommit, uint64_t* commitLimit, uint64_t* commitTotal) {
  // The platform call takes the process figure last, while this function takes it first; all three
  // are pointers of one type, so the compiler would not notice a swap.
  return PlatformCommitFigures(commitLimit, commitTotal, processCommit);
}
