// Redirect waiters: what a sign-in waits on while the user signs in to an
// online service in the browser. The service redirects the browser to
// "qvx.roduvido:<service>...", a second start hands that address to this
// copy, and the scheme dispatch (base/system/SchemeUrl.h) calls the waiter
// registered under the service's name: it keeps the first address and
// signals its event.
#pragma once

#include "base/text/Strings.h"
#include "platform/Waitable.h"

struct LRedirectWaiter {
  char16_t serviceName[260] = {};
  PlatformHandle event = nullptr;  // manual reset, set once an address came
  LStringW address;                // the address from the service name on

  LRedirectWaiter() = default;
  // Unregisters the waiter when it is still the one registered, so a late
  // redirect never reaches a waiter that is gone; closes the event.
  ~LRedirectWaiter();
  LRedirectWaiter(const LRedirectWaiter&) = delete;
  LRedirectWaiter& operator=(const LRedirectWaiter&) = delete;
};

// Fills the waiter (name cut at 259 characters, a fresh event, no address)
// and registers it under the name, replacing an earlier registration of
// that name. Returns the waiter.
LRedirectWaiter* InitRedirectWaiter(LRedirectWaiter* waiter, const char16_t* serviceName);

// The registered callback: keeps the address and sets the event, unless the
// event is already set (only the first redirect counts).
void OnRedirectReceived(const char16_t* address, void* waiter);

// Ends the wait: under the dispatch's lock unregisters the waiter (when it is
// still the one registered), copies the address kept and closes the event.
// True when an address had come.
bool FinishRedirectWaiter(LRedirectWaiter* waiter, LStringW* address);
