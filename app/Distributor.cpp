/*
 * Reads three values from one machine-wide registry key through a shared helper; the public
 * readers differ only in value name and default.
 */
#include "app/Distributor.h"

#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "app/WebPages.h"

namespace {

// Nothing is kept here between calls: the path is built and the value read each time.
void ReadDistributorValue(const char16_t* name, const char16_t* defaultText, char16_t* out) {
  char16_t path[260];
  GetSettingsKeyPath(u"Distributor", path);
  ReadRegistryString(kKeyRootLocalMachine, path, name, defaultText, out);
}

}  // namespace

void ReadDistributorName(char16_t* out, const char16_t* defaultText) {
  ReadDistributorValue(u"Name", defaultText, out);
}

void ReadDistributorContact(char16_t* out) { ReadDistributorValue(u"Contact", kProductWebAddress, out); }

void ReadDistributorUrl(char16_t* out) { ReadDistributorValue(u"URL", kProductHomePage, out); }
