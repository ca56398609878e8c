// The system tests that choose between older and newer code paths, answered
// for Linux from one fixed, documented version record (docs/platform.md):
// the program behaves as on Windows 10 version 22H2 (10.0, build 19045).
#pragma once

#include <cstdint>

struct LSystemVersion {
  int32_t major;
  int32_t minor;
  int32_t build;
  int32_t servicePackMajor;
  const char16_t* displayVersion;  // "22H2"; empty when the system has none
  const char16_t* releaseId;       // "2009"; empty when the system has none
  bool wine;                       // running under Wine: the oldest paths
};

// The record the tests answer from.
const LSystemVersion& CurrentSystemVersion();
// Test seam: answers from another record (null restores the fixed one).
void SetSystemVersionForTesting(const LSystemVersion* version);

// Never true for a native Linux build.
bool IsRunningUnderWine();

// major.minor or later (service pack 0.0 or later); under Wine false for a
// major above 5.
bool IsWindowsVersionAtLeast(int32_t major, int32_t minor);
bool IsWindowsXPServicePack1OrLater();
bool IsWindowsVistaOrLater();
bool IsWindows7OrLater();
bool IsWindows8OrLater();
bool IsWindows11OrLater();
// Newer than every release the program knows: a version above 10.0, a build
// above 28000 or a release number of 2610 or more.
bool IsLaterWindowsRelease();

// "%d.%d" of major and minor into an array of 260 characters.
void GetWindowsVersionText(char16_t* out);

// yymm of the release: "21H1" gives 2104, "22H2" 2209; else the release id;
// 0 before 6.4 or when neither is known.
int32_t GetWindowsReleaseNumber();

// Local midnight of the running system's release day; INT64_MAX when the
// system is newer than any known date. Unchanged when the time cannot be made.
void GetWindowsReleaseDate(int64_t* out);
