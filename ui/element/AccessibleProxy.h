// Accessible names for custom windows: the element host's window is
// subclassed so that an accessibility request for its client area is
// answered by a proxy that takes the name from the host, always reports the
// client role and hands every other question to the window's standard
// accessible object. There is no accessibility library here, so the proxy
// is answered in-process: WM_GETOBJECT gives the proxy's address, and no
// standard object exists unless its owner gives the proxy one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "platform/controls/StandardControls.h"

inline constexpr uint32_t WM_GETOBJECT = 0x003D;
inline constexpr int32_t OBJID_WINDOW = 0;
inline constexpr int32_t CHILDID_SELF = 0;
inline constexpr int32_t ROLE_SYSTEM_CLIENT = 10;
inline constexpr int32_t kAccOk = 0;
inline constexpr int32_t kAccInvalidArg = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kAccNotImplemented = static_cast<int32_t>(0x80004001);
inline constexpr int32_t kAccDisconnected = static_cast<int32_t>(0x80010108);

// The window's standard accessible object: the questions the proxy forwards.
class LStandardAccessible {
 public:
  virtual ~LStandardAccessible() = default;
  virtual int32_t GetName(int32_t childId, std::u16string* name) = 0;
  virtual int32_t GetDescription(int32_t childId, std::u16string* text) = 0;
  virtual int32_t GetChildCount(int32_t* count) = 0;
};

class LAccessibleProxy;

// The host's accessibility record.
struct LAccessibility {
  LAccessibleProxy* proxy = nullptr;
  PlatformWindow window = 0;
  char16_t name[260] = {};
};

class LAccessibleProxy {
 public:
  explicit LAccessibleProxy(LAccessibility* owner);
  LAccessibleProxy(const LAccessibleProxy&) = delete;
  LAccessibleProxy& operator=(const LAccessibleProxy&) = delete;

  uint32_t AddRef();
  // The last release destroys the proxy (and its standard object).
  uint32_t Release();
  // The host's name, or for the window itself with no name set the
  // standard object's answer.
  int32_t GetName(int32_t childId, std::u16string* name);
  // Client, for every child.
  int32_t GetRole(int32_t childId, int32_t* role);
  int32_t GetDescription(int32_t childId, std::u16string* text);
  int32_t GetChildCount(int32_t* count);

  std::atomic<uint32_t> references{0};
  LAccessibility* record;
  // Owned; forwarded questions answer kAccDisconnected without one.
  LStandardAccessible* standard = nullptr;

 private:
  ~LAccessibleProxy();
};

// Subclasses the window and installs a proxy for the record (releasing one
// installed before); false when the proxy could not be made.
bool InstallAccessibility(LAccessibility* record, PlatformWindow window);
// Restores the window's procedure, removes the properties and releases the
// proxy.
void RemoveAccessibility(LAccessibility* record);
int64_t AccessibleWindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
