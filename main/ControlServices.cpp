#include "main/ControlServices.h"

#include "base/system/ShellOpen.h"
#include "ui/control/Hyperlink.h"

void RegisterControlServices() {
  // xdg-open with the address as its one argument.
  SetLinkOpenerHook(&ShellOpen);
}
