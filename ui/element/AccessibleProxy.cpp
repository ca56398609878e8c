/*
 * Answers accessibility requests for a window by replacing its window procedure. Two window
 * properties hold the former procedure and the proxy's address, because AccessibleWindowProc gets
 * nothing but the window handle to find them by. The record owns one reference to the proxy, taken
 * on installation and dropped on removal, and each WM_GETOBJECT answer adds one for its caller.
 */
#include "ui/element/AccessibleProxy.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/WindowConstants.h"

namespace {

constexpr const char16_t* kOldProcProperty = u"AccWndProc";
constexpr const char16_t* kProxyProperty = u"AccPtr";

}  // namespace

LAccessibleProxy::LAccessibleProxy(LAccessibility* owner) : record(owner) {}

LAccessibleProxy::~LAccessibleProxy() { delete standard; }

uint32_t LAccessibleProxy::AddRef() { return ++references; }

uint32_t LAccessibleProxy::Release() {
  // The result is kept in a local because the member is gone after the delete.
  const uint32_t left = --references;
  if (left == 0) delete this;
  return left;
}

int32_t LAccessibleProxy::GetName(int32_t childId, std::u16string* name) {
  if (!name) return kAccInvalidArg;
  name->clear();
  const bool unnamed = !record || record->name[0] == 0;
  // With no name and no standard object, or for another child id, the answer is kAccOk with an
  // empty string.
  if (unnamed && childId == CHILDID_SELF && standard) return standard->GetName(childId, name);
  if (!unnamed) *name = record->name;
  return kAccOk;
}

int32_t LAccessibleProxy::GetRole(int32_t childId, int32_t* role) {
  (void)childId;
  if (!role) return kAccInvalidArg;
  *role = ROLE_SYSTEM_CLIENT;
  return kAccOk;
}

int32_t LAccessibleProxy::GetDescription(int32_t childId, std::u16string* text) {
  return standard ? standard->GetDescription(childId, text) : kAccDisconnected;
}

int32_t LAccessibleProxy::GetChildCount(int32_t* count) {
  return standard ? standard->GetChildCount(count) : kAccDisconnected;
}

bool InstallAccessibility(LAccessibility* record, PlatformWindow window) {
  auto* proxy = new (std::nothrow) LAccessibleProxy(record);
  if (!proxy) {
    OnAllocationFailure();
    return false;
  }
  if (record->proxy) record->proxy->Release();
  record->proxy = proxy;
  // The count starts at 0, so this is the record's own reference.
  proxy->AddRef();
  record->window = window;
  // Subclassed only once: on a second installation the current procedure is AccessibleWindowProc
  // itself, and storing that as the former one would make it call itself without end.
  if (!PlatformGetProp(window, kOldProcProperty)) {
    const int64_t old = PlatformSetWindowLong(window, GWLP_WNDPROC, reinterpret_cast<int64_t>(&AccessibleWindowProc));
    PlatformSetProp(window, kOldProcProperty, old);
  }
  PlatformSetProp(window, kProxyProperty, reinterpret_cast<int64_t>(proxy));
  return true;
}

void RemoveAccessibility(LAccessibility* record) {
  if (record->window) {
    // The procedure goes back before the property is removed, since the property holds the only
    // copy of it.
    if (const int64_t old = PlatformGetProp(record->window, kOldProcProperty))
      PlatformSetWindowLong(record->window, GWLP_WNDPROC, old);
    PlatformRemoveProp(record->window, kOldProcProperty);
    PlatformRemoveProp(record->window, kProxyProperty);
  }
  if (record->proxy) record->proxy->Release();
  record->proxy = nullptr;
}

int64_t AccessibleWindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  const int64_t proxy = PlatformGetProp(window, kProxyProperty);
  if (message == WM_GETOBJECT && lparam == OBJID_CLIENT && proxy) {
    // In-process answer: the caller takes a reference of its own.
    reinterpret_cast<LAccessibleProxy*>(proxy)->AddRef();
    return proxy;
  }
  const int64_t old = PlatformGetProp(window, kOldProcProperty);
  if (!old) return 0;
  return PlatformCallWindowProc(reinterpret_cast<PlatformWindowProc>(old), window, message, wparam, lparam);
}
