// The shaders of records on a device: looked up in the device's cache by the
// record's process-wide slot number, loaded there on first use.
#pragma once

#include <cstdint>

#include "gpu/GpuConstants.h"

class LGpuDevice;

// The kernel of the slot's device for the ids (0: none); an empty slot is
// filled by the calling thread's priority.
uint32_t GetPixelShader(LGpuDevice** slot, int32_t primaryId, uint16_t level9Id, int32_t* recordSlot);
// The record's primary shader, or with secondary its chroma shader.
uint32_t GetRecordShader(LGpuDevice** slot, LGpuShaderRef& record, bool secondary = false);
// Compute kernels exist on feature level 11 devices only.
uint32_t GetComputeShader(LGpuComputeShaderRef& record, LGpuDevice** slot);
