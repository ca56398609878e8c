/*
 * Reads the clock in whole seconds, so stamps taken within one second are equal.
 */
#include "base/system/TimeStamp.h"

#include <ctime>

int64_t TimeStampNow() { return static_cast<int64_t>(time(nullptr)); }
