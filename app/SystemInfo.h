// Questions about the machine the program runs on, for usage and problem
// reports and for sizing work: the system's edition, virtual machines,
// administrator rights, antivirus, processor cores and free memory. Whether
// the program runs under Wine is base/system/SystemVersion.h's IsRunningUnderWine.
#pragma once

#include <cstdint>

// The Windows product type; 0 on Linux, which has none.
uint32_t GetWindowsProductType();
// The edition's name for a product type into an array of 260: "Home",
// "Professional", ... ("" for 0, "Product Type: 0x%X" for unknown types).
void EditionNameOfProductType(uint32_t productType, char16_t* target);
// The product type, with its edition name into target.
uint32_t GetWindowsEditionName(char16_t* target);

// A known hypervisor (KVM, Hyper-V, VMware, Xen, Parallels, VirtualBox)
// runs this system as its guest. Not on the Hyper-V host's own system,
// whose partition may manage processors.
bool IsHypervisorPresent();
// The same decision from given CPUID facts.
struct LHypervisorLeaves;
bool IsHypervisorPresentFrom(const LHypervisorLeaves& leaves);
// The firmware names the board of Microsoft's virtual machine ("Microsoft
// Corporation", "Virtual Machine"), as Hyper-V guests show.
bool IsVirtualMachineByBios();
bool IsMicrosoftVirtualBoard(const char16_t* vendor, const char16_t* product);

// The process runs in a sandbox or container (Flatpak, Podman, Docker).
bool IsRunningInSandbox();

// Root, or a member of an administering group.
bool IsCurrentUserAdmin();
// The active antivirus product's name into an array of 260. Linux keeps no
// register of such products: always empty.
void QueryAntivirusName(char16_t* target);

// Physical processor cores (hyper-threads counted once); the logical
// processors when the kernel does not tell the cores.
uint32_t CountProcessorCores();

// Bytes the program may still use: the smaller of free address space and
// free memory (available RAM and swap). This and the next are safe in the
// crash handler.
uint64_t GetAvailableMemory();
// The largest unmapped range of the address space, in bytes.
uint64_t GetLargestFreeAddressBlock();
// This process's private memory in use, the system's commit limit and the
// memory committed now, in bytes; false when none could be read.
bool GetProcessMemoryCounters(uint64_t* processCommit, uint64_t* commitLimit, uint64_t* commitTotal);
