#include "media/containers/ContainerReader.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

LContainerReader::~LContainerReader() { CheckedFree(codecPrivateData_); }

void LContainerReader::SetCodecPrivateData(const uint8_t* data, uint64_t length) {
  if (!data || length == 0) return;
  // Copied before the old block goes, in case the data lies inside it.
  auto* copy = static_cast<uint8_t*>(CheckedMalloc(length));
  if (copy) std::memcpy(copy, data, length);
  CheckedFree(codecPrivateData_);
  codecPrivateData_ = copy;
  codecPrivateDataSize_ = copy ? length : 0;
}
