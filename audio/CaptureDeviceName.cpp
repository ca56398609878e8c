/*
 * Cuts the 12-character prefix off Core Audio names by length, without comparing its text.
 */
#include "audio/CaptureDeviceName.h"

void CaptureDeviceDisplayName(int32_t kind, const char16_t* listName, LStringW* out) {
  bool shorten = kind == 2 && StrLenW(listName) >= 13 && StrCompareW(listName, u"Record Streaming Audio") != 0;
  out->Assign(shorten ? listName + 12 : listName);
}
