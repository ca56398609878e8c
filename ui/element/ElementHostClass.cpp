/*
 * Registers the window class, then touches the element table so that both exist before the ready
 * flag turns true.
 */
#include "ui/element/ElementHostClass.h"

#include "ui/control/LpcWindowClass.h"
#include "ui/element/Element.h"

namespace {
bool gRegistered = false;
}  // namespace

void RegisterElementHostClass() {
  RegisterLpcWindowClass();
  GetElementTable();
  gRegistered = true;
}

bool ElementHostClassRegistered() { return gRegistered && GetElementTable()->Resolve(0) == GetNullElement(); }
