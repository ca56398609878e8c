// The C++ run-time's reaction to a call of a pure virtual function: by
// default it says so on standard error and aborts. A registered function
// runs first (it may ask the user and report the problem); the process then
// ends with exit code 3.
#pragma once

using PlatformPureVirtualHandler = void (*)();
// Null restores the plain message and abort.
void PlatformSetPureVirtualHandler(PlatformPureVirtualHandler handler);
