/*
 * Checks the form of request and event records before their payload is used. The request readers
 * share one test of size, kind and direction, which yields the pointer in value, or null with an
 * error status set. The event functions tell a point packed into value and size from one in a
 * pointed block.
 */
#include "ui/element/ElementRecords.h"

void* ReadRequestBlock(LElementRequest& request, uint64_t size, bool set) {
  if (request.size != size) {
    request.status = kRequestStatusWrongSize;
    return nullptr;
  }
  // 0x12000101 masks to 0x10000000, the block kind, and passes as a set request; 0x10000102 has
  // the same kind but passes only when set is false.
  const uint32_t kind = request.code & kRequestKindMask & ~kRequestSetFlag;
  if (kind != kRequestKindBlock || RequestIsSet(request) != set) {
    request.status = kRequestStatusWrongKind;
    return nullptr;
  }
  return reinterpret_cast<void*>(request.value);
}

void* ReadRequestPointer(LElementRequest& request) { return ReadRequestBlock(request, 8, true); }
void* RequestGetBuffer8(LElementRequest& request) { return ReadRequestBlock(request, 8, false); }
void* RequestGetBuffer16(LElementRequest& request) { return ReadRequestBlock(request, 16, false); }
void* RequestSetBuffer32(LElementRequest& request) { return ReadRequestBlock(request, 32, true); }

void ReadEventPoint(LElementEvent& event, int32_t* x, int32_t* y) {
  const uint32_t form = event.code & kEventFormMask;
  if (form == kEventFormPoint) {
    *x = static_cast<int32_t>(static_cast<uint32_t>(event.value));
    *y = static_cast<int32_t>(static_cast<uint32_t>(event.size));
  } else if (form == kEventFormBlock && event.value) {
    const auto* block = reinterpret_cast<const LEventPointBlock*>(event.value);
    *x = block->x;
    *y = block->y;
  } else {
    event.status = kRequestStatusWrongKind;
    *x = 0;
    *y = 0;
  }
}

void OffsetEventPoint(LElementEvent& event, int32_t dx, int32_t dy) {
  const uint32_t form = event.code & kEventFormMask;
  if (form == kEventFormPoint) {
    // The low 32 bits are added as signed numbers: x = -1 is held as 0xFFFFFFFF, and dx = 5 makes
    // it 4.
    event.value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(event.value)) + dx);
    event.size = static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(event.size)) + dy);
  } else if (form == kEventFormBlock && event.value) {
    // The sender's block is changed in place; delta stays as it was.
    auto* block = reinterpret_cast<LEventPointBlock*>(event.value);
    block->x += dx;
    block->y += dy;
  } else {
    event.status = kRequestStatusWrongKind;
  }
}

LElementEvent MakePointEvent(uint32_t code, int32_t x, int32_t y) {
  LElementEvent event;
  event.code = code;
  event.value = static_cast<uint32_t>(x);
  event.size = static_cast<uint32_t>(y);
  return event;
}
