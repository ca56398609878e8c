// Install-on-demand components that come as ".zip" packages (neural-network
// model files): the folder of an installed one, or its installation from a
// package waiting in the components folder. Nothing is trusted for being
// there: a package is unpacked only when its SHA-256 equals the digest the
// program pins for that component (a component without a pin is never
// installed), and the archive tool refuses entries naming ".." or absolute
// paths. Fetching packages is the network layer's; this only installs them.
#pragma once

#include <cstdint>

class LProgressSink;

struct LZipComponentPin {
  const char16_t* name;
  const char* sha256;  // 64 lower-case hexadecimal characters
};

// The program's pins; the table must stay valid while set (null: none).
void SetZipComponentPins(const LZipComponentPin* pins, int32_t count);
// The folder components are installed in ("<name>/" inside it) and their
// packages wait in ("<name>.zip"); null: "Components" in the shared data
// folder. The text is copied.
void SetZipComponentFolder(const char16_t* folder);

// The component's folder, with a trailing separator, into an array of 260:
// the installed one, else the one unpacked now from a package whose digest
// matches its pin. False when neither (no package, no pin, another digest,
// a refused or failed extraction, a cancel).
bool EnsureZipComponentInstalled(const char16_t* name, LProgressSink* sink, char16_t* folder);

// The file's SHA-256 as lower-case hexadecimal into 65 characters; false
// when it cannot be read.
bool Sha256OfFile(const char16_t* path, char* hex);
