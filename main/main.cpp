// The roduvido executable: wires the registrations of the folders together
// and hands over to the program run.
#include <cstdio>

#include "frame/FrameHooks.h"

int main(int argc, char** argv) {
  // Lower folders reach these services through hooks registered here.
  RegisterFrameHooks();
  std::puts("Roduvido: the program run is not built yet.");
  return 0;
}
