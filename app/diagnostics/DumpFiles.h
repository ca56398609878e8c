// Where dumps go: the folder "Dumps" of the user's data folder (mode 0700)
// and the three dump names. Child roles that write a dump for another
// process accept only these places.
#pragma once

// The dump of the last crash (overwritten by the next one).
inline constexpr char16_t kCrashDumpName[] = u"Roduvido.dmp";
// The dump of an invalid-parameter failure and of a hang; both are removed
// at every clean end, so one found at start-up belongs to a run that ended
// abnormally.
inline constexpr char16_t kInvalidParameterDumpName[] = u"Roduvido_IP_891606.dmp";
inline constexpr char16_t kHangDumpName[] = u"Roduvido_HM_891606.dmp";

// The folder into an array of 260, created when missing; false when the
// data folder is unknown or the folder cannot be made private.
bool GetDumpFolder(char16_t* out);
// The folder joined with one of the names above.
bool GetDumpFilePath(const char16_t* name, char16_t* out);
// True when path is one of the three dump paths (exactly, after the same
// folder computation); a symbolic link at that name is removed first.
bool IsOwnDumpPath(const char16_t* path);
