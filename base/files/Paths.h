// Path texts: joining, splitting, roots, extensions, making relative paths
// absolute, the kind of drive behind a path and MIME types by extension.
// Paths live in arrays of kMaxPath (260) wide characters: at most 259 and a
// NUL. Every operation accepts '/' and '\' as separators and writes '/'.
// A result that does not fit is an error (false, empty output), never cut:
// a cut path could name another, existing file.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "platform/Volume.h"

inline constexpr char16_t kPathSeparator = u'/';
inline constexpr uint64_t kMaxPathLength = kMaxPath - 1;

inline bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// folder + separator (unless the folder is empty or ends in one) + name +
// suffix. out may be the folder's own array. Null texts count as empty.
bool CombinePath(char16_t* out, const char16_t* folder, const char16_t* name, const char16_t* suffix);
bool CombinePath(char16_t* out, const char16_t* folder, const char16_t* name);

// The path cut at its last separator: "a/b.txt" gives "a", "file.txt" gives
// "", "/x" gives "/".
bool GetFolderOfPath(char16_t* out, const char16_t* path);

// "/" for a path beginning with a separator; "C:/" for a path beginning with
// a drive such as "C:"; otherwise empty (a relative path has no root).
void GetPathRoot(char16_t* out, const char16_t* path);

// The path up to and including the first separator at index 2 or later,
// without that separator when the path does not begin with a letter:
// "C:\a\b" gives "C:\", "\\server\share\x" gives "\\server", "/home/u" "/home".
void GetPathVolume(char16_t* out, const char16_t* path);

// The text from the last '.' after the last separator, dot included; empty
// when there is none. "x.tar.gz" gives ".gz", "a.b/c" gives "".
void GetFileExtension(char16_t* out, const char16_t* path);

// The same extension lower-cased (ASCII letters), cut to 259 characters
// where longer, as the openers compare it.
void GetLowerFileExtension(char16_t* out, const char16_t* path);

// Resolves leading "./" and "../" steps of relative against the folder base
// and joins the rest. A relative path that begins with a separator or holds a
// ':' before its first separator (a drive or a URL scheme) is returned as it
// is. "../media/a.mp4" against "/home/u/project" gives "/home/u/media/a.mp4";
// ".." never climbs above "/" or a bare drive.
bool MakeAbsolutePath(char16_t* out, const char16_t* base, const char16_t* relative);

// The kind of storage holding the path; callers warn about network and
// removable drives and skip free-space tests on network drives.
LDriveType GetDriveTypeOfPath(const char16_t* path);

// The MIME type of an extension with its dot (".jpg" gives "image/jpeg"),
// compared without regard to case; "application/octet-stream" otherwise.
const char* GetMimeTypeOfExtension(const char16_t* extension);
