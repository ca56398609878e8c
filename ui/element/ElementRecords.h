// The records every windowless element is addressed with: property
// requests {code, value, size, status} and events of the same shape, their
// codes, and the readers that check a record's kind and size.
#pragma once

#include <cstdint>

// A property request. code: value kind in bits 26-31, the set flag in bit
// 25, the request id below. value: a pointer, or the value itself for the
// inline kinds. The sender writes status 2; a handler writes 3 (wrong kind)
// or 4 (wrong size).
struct LElementRequest {
  uint32_t code = 0;
  uint64_t value = 0;
  uint64_t size = 0;
  int32_t status = 2;
};

// An event: category in bits 14-19, payload form in bits 10-13. Form 0x400
// carries x in value and y in size; 0x1C00 points value at {x, y, delta}
// (size 12); 0x1800 carries a key in value.
struct LElementEvent {
  uint32_t code = 0;
  uint64_t value = 0;
  uint64_t size = 0;
  int32_t status = 2;
};

inline constexpr int32_t kRequestStatusSent = 2;
inline constexpr int32_t kRequestStatusWrongKind = 3;
inline constexpr int32_t kRequestStatusWrongSize = 4;

inline constexpr uint32_t kRequestSetFlag = 0x02000000;
inline constexpr uint32_t kRequestKindMask = 0xFC000000;
inline constexpr uint32_t kRequestKindBlock = 0x10000000;

// Request codes the element machinery itself sends or answers.
enum : uint32_t {
  kReqResetCursor = 0x06000103,
  kReqFocusLost = 0x06000401,
  kReqFocusGained = 0x06000402,
  kReqGetTooltip = 0x08000401,
  kReqGetDescription = 0x08000402,
  kReqSetAccessibleName = 0x0A000101,
  kReqSetCaption = 0x0A000401,
  kReqSetTooltip = 0x0A000402,
  kReqGetHostWindow = 0x0C000101,
  kReqGetRect = 0x10000102,
  kReqGetHandle = 0x10000104,
  kReqGetFirstChild = 0x10000107,
  kReqGetLastChild = 0x10000108,
  kReqGetContentRect = 0x10000109,
  kReqGetFocusedRect = 0x1000010A,
  kReqGetCaretRect = 0x1000010B,
  kReqGetOwnerWindow = 0x1000010C,
  kReqGetHostControl = 0x1000010D,
  kReqGetFont = 0x10000402,
  kReqSetRect = 0x12000101,
  kReqSetFont = 0x12000401,
  kReqSetBackground = 0x16000101,
  kReqSetBorder = 0x16000104,
  kReqGetVisible = 0x18000101,
  kReqCanTakeFocus = 0x18000102,
  kReqFocusedQuery = 0x18000103,
  kReqFocusedTakesText = 0x18000104,
  kReqWantsEnter = 0x18000105,
  kReqWantsTab = 0x18000106,
  kReqWantsArrows = 0x18000107,
  kReqHasTooltip = 0x18000401,
  kReqGetEnabled = 0x18000403,
  kReqIsTabStop = 0x18000404,
  kReqShowsFocusFrame = 0x18000405,
  kReqSetVisible = 0x1A000101,
  kReqSetClearType = 0x1A000403,
  kReqSetEnabled = 0x1A000405,
  kReqSetLongText = 0x26000401,
};

// Event codes the host produces.
enum : uint32_t {
  kEvLeftDown = 0x4401,
  kEvLeftUp = 0x4402,
  kEvLeftDouble = 0x4403,
  kEvRightDown = 0x4404,
  kEvRightUp = 0x4405,
  kEvPointerMove = 0x4406,
  kEvPointerEnter = 0x4407,
  kEvWheel = 0x5C09,
  kEvHorizontalWheel = 0x5C20,
  kEvKeyDown = 0x980C,
  kEvKeyUp = 0x980D,
  kEvKeyPress = 0x980E,
  kEvChar = 0x980F,
  kEvHostResized = 0x1100A,
  kEvPointerLeave = 0x11408,
  kEvHostLostFocus = 0x11410,
};

inline constexpr uint32_t kEventCategoryMask = 0xFC000;
inline constexpr uint32_t kEventPointer = 0x4000;
inline constexpr uint32_t kEventKeyboard = 0x8000;
inline constexpr uint32_t kEventFormMask = 0x3C00;
inline constexpr uint32_t kEventFormPoint = 0x0400;
inline constexpr uint32_t kEventFormKey = 0x1800;
inline constexpr uint32_t kEventFormBlock = 0x1C00;

// The pointed form's payload.
struct LEventPointBlock {
  int32_t x = 0, y = 0, delta = 0;
};

inline bool RequestIsSet(const LElementRequest& request) { return (request.code & kRequestSetFlag) != 0; }

// The pointer of a set request of the block kind with size bytes; status 4
// for another size, 3 for another kind or a get request, null then.
void* ReadRequestBlock(LElementRequest& request, uint64_t size, bool set);
// A set request carrying an 8-byte pointer.
void* ReadRequestPointer(LElementRequest& request);
// The buffers of get requests of 8 and 16 bytes and of set requests of 32.
void* RequestGetBuffer8(LElementRequest& request);
void* RequestGetBuffer16(LElementRequest& request);
void* RequestSetBuffer32(LElementRequest& request);

// The point of a pointer event; other forms get status 3 and (0, 0).
void ReadEventPoint(LElementEvent& event, int32_t* x, int32_t* y);
// Moves the event's point by (dx, dy) in whichever form it has.
void OffsetEventPoint(LElementEvent& event, int32_t dx, int32_t dy);
LElementEvent MakePointEvent(uint32_t code, int32_t x, int32_t y);
