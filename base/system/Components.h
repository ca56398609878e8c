// Install-on-demand components (the archive tool, encoders, codec libraries):
// finding an installed one and making sure one is present. The component
// store (downloads, installers, registration) belongs to network and sharing,
// above this library: it registers its service here at start-up; tests
// register doubles. Without a service, the components that Debian packages
// provide as programs are found among the installed programs (PATH, no
// shell): "7zip" is the first of "7z" and "7za", "soxdec" is "sox".
#pragma once

class LProgressSink;

struct LComponentService {
  // The component's executable path into an array of 260; true only when
  // that file exists.
  bool (*find)(const char16_t* name, char16_t* path) = nullptr;
  // Installs the component when needed (cancellable through the sink); true
  // when it is present afterwards, with its path.
  bool (*ensure)(LProgressSink* sink, const char16_t* name, const char16_t* extra, char16_t* path) = nullptr;
};

// Registers the service table, which must stay valid while registered (null:
// the installed programs only).
void SetComponentService(const LComponentService* service);

bool FindInstalledComponent(const char16_t* name, char16_t* path);
// The installed-program rule alone (what the look-up does without a
// service), for services that keep it for the names they do not know.
bool FindProgramComponent(const char16_t* name, char16_t* path);
bool EnsureComponentInstalled(LProgressSink* sink, const char16_t* name, const char16_t* extra, char16_t* path);
