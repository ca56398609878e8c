// The diagnostics tests' child modes, listed in the app tests' one table of
// child modes (ProgramChildren.cpp; ChildMode.h allows one table a program).
#pragma once

#include <string>
#include <vector>

// Installs the crash handling and crashes on a worker named "PrQThread".
int CrashOnWorker(const std::vector<std::string>& arguments);
// Calls a pure virtual function.
int CallPureVirtual(const std::vector<std::string>& arguments);
// Calls std::terminate.
int Terminate(const std::vector<std::string>& arguments);
