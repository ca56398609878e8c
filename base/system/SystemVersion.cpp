/*
 * Answers version questions from one record reached through g_version, so replacing that pointer
 * changes all answers together. The tests build on one another: the Windows 11 test and the
 * release number go through IsWindowsVersionAtLeast, and the release date is derived from the
 * release number. The pointer is a plain variable, so swap records only while no other thread is
 * asking.
 */
#include "base/system/SystemVersion.h"

#include "base/text/DateText.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"

namespace {

// What Linux answers: the newest code paths the program knew at the time of
// the 22H2 release, and no Wine restrictions.
const LSystemVersion kLinuxVersion = {10, 0, 19045, 0, u"22H2", u"2009", false};

const LSystemVersion* g_version = &kLinuxVersion;

}  // namespace

const LSystemVersion& CurrentSystemVersion() { return *g_version; }

// The record is not copied; it must stay alive until another one or null is set.
void SetSystemVersionForTesting(const LSystemVersion* version) { g_version = version ? version : &kLinuxVersion; }

bool IsRunningUnderWine() { return g_version->wine; }

bool IsWindowsVersionAtLeast(int32_t major, int32_t minor) {
  const LSystemVersion& v = *g_version;
  if (v.wine && major > 5) return false;
  if (v.major != major) return v.major > major;
  return v.minor >= minor;  // any service pack satisfies 0.0
}

bool IsWindowsXPServicePack1OrLater() {
  const LSystemVersion& v = *g_version;
  return v.major > 5 || (v.major == 5 && v.minor == 1 && v.servicePackMajor >= 1);
}

bool IsWindowsVistaOrLater() { return !g_version->wine && g_version->major >= 6; }

bool IsWindows7OrLater() {
  const LSystemVersion& v = *g_version;
  return !v.wine && (v.major > 6 || (v.major == 6 && v.minor >= 1));
}

bool IsWindows8OrLater() {
  const LSystemVersion& v = *g_version;
  return !v.wine && (v.major > 6 || (v.major == 6 && v.minor >= 2));
}

bool IsWindows11OrLater() {
  // Windows 11 still reports 10.0, so the build decides: 19045 is below the limit, 22000 is the
  // first to pass.
  return IsWindowsVersionAtLeast(10, 1) || (IsWindowsVersionAtLeast(10, 0) && g_version->build >= 22000);
}

bool IsLaterWindowsRelease() {
  const LSystemVersion& v = *g_version;
  if (v.wine) return false;
  return v.major > 10 || (v.major == 10 && v.minor != 0) || (v.major == 10 && v.build > 28000) ||
         GetWindowsReleaseNumber() >= 2610;
}

void GetWindowsVersionText(char16_t* out) {
  LFixedStringW target(out, 260);
  FormatString(&target, u"%d.%d", FormatArgs(g_version->major, g_version->minor).data());
  target.Terminate();
}

int32_t GetWindowsReleaseNumber() {
  if (!IsWindowsVersionAtLeast(6, 4)) return 0;
  const char16_t* display = g_version->displayVersion ? g_version->displayVersion : u"";
  if (display[0] && display[1] && display[2] == u'H') {
    // The half year becomes a month, 04 for H1 and 09 otherwise, so "22H2" is read as the digits
    // 2209.
    char16_t digits[5] = {display[0], display[1], u'0', display[3] == u'1' ? u'4' : u'9', 0};
    return static_cast<int32_t>(StrToInt64W(digits));
  }
  return static_cast<int32_t>(StrToInt64W(g_version->releaseId ? g_version->releaseId : u""));
}

void GetWindowsReleaseDate(int64_t* out) {
  struct LDate {
    int32_t year, month, day;
  } date;
  const LSystemVersion& v = *g_version;
  if (IsWindowsVersionAtLeast(10, 1)) {
    *out = INT64_MAX;
    return;
  }
  if (IsWindowsVersionAtLeast(6, 4)) {
    int32_t yymm = GetWindowsReleaseNumber();
    // 2209 splits into year 2022 and month 9. An unknown release number of 0 gives month 0 of
    // 2000, which mktime turns into December 1999.
    date = {2000 + yymm / 100, yymm % 100, 1};  // month 0 becomes December before
  } else if (v.major == 6 && v.minor == 3) {
    date = {2013, 10, 18};
  } else if (IsWindows8OrLater()) {
    date = {2012, 10, 26};
  } else if (IsWindows7OrLater()) {
    date = {2009, 10, 22};
  } else if (IsWindowsVistaOrLater()) {
    date = {2007, 1, 30};
  } else {
    // A 10.0 record with the Wine flag also ends here, because the tests above that it could match
    // are all refused under Wine.
    date = {2001, 10, 25};
  }
  MakeLocalTime(out, date.year, date.month, date.day, 0, 0, 0);
}
