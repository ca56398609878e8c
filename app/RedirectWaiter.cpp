#include "app/RedirectWaiter.h"

#include <mutex>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SchemeUrl.h"
#include "platform/Event.h"

namespace {

// Under the list's lock: removes the waiter's registration when the node of
// its name still points at it (a later waiter of the name keeps its own).
void Unregister(LRedirectWaiter* waiter) {
  LUrlHandlerList* list = GetUrlHandlerList();
  for (LUrlHandlerList::Node* node = list->head; node; node = node->next) {
    if (StrCompareW(node->name, waiter->serviceName) != 0) continue;
    if (node->handler && node->handler->context == waiter) list->Remove(waiter->serviceName);
    return;
  }
}

}  // namespace

LRedirectWaiter::~LRedirectWaiter() {
  if (!event) return;
  LUrlHandlerList* list = GetUrlHandlerList();
  {
    std::lock_guard<std::mutex> hold(list->lock);
    Unregister(this);
  }
  PlatformCloseHandle(event);
  event = nullptr;
}

LRedirectWaiter* InitRedirectWaiter(LRedirectWaiter* waiter, const char16_t* serviceName) {
  CopyMaxPathW(waiter->serviceName, serviceName ? serviceName : u"");
  PlatformCloseHandle(waiter->event);
  waiter->event = PlatformCreateEvent(true, false);
  waiter->address.Clear();
  LUrlHandlerList* list = GetUrlHandlerList();
  std::lock_guard<std::mutex> hold(list->lock);
  auto* handler = new (std::nothrow) LUrlHandler{OnRedirectReceived, waiter};
  if (!handler) ReportAllocationFailure();
  // A null record still takes the name over, so redirects go nowhere
  // rather than to an older waiter.
  list->Set(waiter->serviceName, handler);
  return waiter;
}

void OnRedirectReceived(const char16_t* address, void* context) {
  auto* waiter = static_cast<LRedirectWaiter*>(context);
  if (!waiter || !waiter->event || PlatformIsEventSet(waiter->event)) return;
  waiter->address.Assign(address ? address : u"");
  PlatformSetEvent(waiter->event);
}

bool FinishRedirectWaiter(LRedirectWaiter* waiter, LStringW* address) {
  bool arrived = false;
  LUrlHandlerList* list = GetUrlHandlerList();
  {
    std::lock_guard<std::mutex> hold(list->lock);
    Unregister(waiter);
    arrived = waiter->event && PlatformIsEventSet(waiter->event);
    if (address) address->Assign(arrived ? waiter->address.c_str() : u"");
  }
  PlatformCloseHandle(waiter->event);
  waiter->event = nullptr;
  return arrived;
}
