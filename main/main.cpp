// The roduvido executable: wires the registrations of the folders together
// and hands over to the program run.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("Roduvido: the program run is not built yet.");
  return 0;
}
