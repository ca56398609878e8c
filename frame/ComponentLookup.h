// The seam through which frame code finds a downloadable component's install
// path. The network subsystem, which installs components, sits above this
// folder and registers its lookup at start-up; until then nothing is found.
#pragma once

// Path buffers hold this many characters, the terminator included.
inline constexpr int kComponentPathCapacity = 260;

// Writes the component's install path into path (empty when the component is
// not installed).
using LComponentLookup = void (*)(const char16_t* name, char16_t path[kComponentPathCapacity]);

// Registers the lookup (null removes it). Callable from any thread.
void SetComponentLookup(LComponentLookup lookup);

// The registered lookup's answer, cut to 259 characters; empty without one.
void LookUpInstalledComponent(const char16_t* name, char16_t path[kComponentPathCapacity]);
