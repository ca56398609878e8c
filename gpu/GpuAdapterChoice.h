// Which adapter the GPU devices are made on, the user's choice and the
// fingerprint of the installed adapters in the settings ("GPU_Default",
// "GPU_AdapterCount", "GPU%u").
#pragma once

#include <cstdint>

#include "platform/GpuBackend.h"

// "%X %X %X %X %Ix %.128ls" of an adapter.
void FormatGpuAdapterEntry(const LGpuAdapterDesc& desc, char16_t* out /* 260 */);
// The stored fields of an entry; false (fields zero, description empty) when
// the text does not hold exactly the five numbers.
bool ParseGpuAdapterEntry(const char16_t* text, LGpuAdapterDesc* desc);

bool IsHardwareAdapter(const LGpuAdapterDesc* desc);
bool HasGpuAdapterListChanged();
bool SaveGpuAdapterList(int32_t choice);
// The adapter index to use, or -1 for no GPU.
int32_t ChooseGpuAdapter();
// Decided once per run (ResetGpuForTesting forgets it).
int32_t GetChosenGpuAdapter();
int32_t GetGpuChoice();
void SaveGpuChoice(int32_t choice);
// The options page's adapter list; see the cursor rules in the source.
bool GetNextGpuAdapterName(int32_t* cursor, char16_t* text /* 128 */);
// The one-line description for system information.
void GetGpuDescription(char16_t* text /* 512 */);
void ForgetChosenGpuAdapter();
