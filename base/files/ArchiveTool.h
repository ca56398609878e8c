// Listing and unpacking archives (component packages, template packs, zip
// files the user imports) with the 7-Zip program, the install-on-demand
// component "7zip" (base/system/Components.h). Every operation takes the caller's
// progress sink and gives 0 success, 1 cancelled, 2 failed. The tool gets an
// argument vector, never a shell line, wildcard matching off and names after
// "--", and its exit status is checked. Nothing an archive holds may land
// outside the target: entries named "../x" or "/x", entries below another
// entry that is not a folder, and symbolic links leading out are refused.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LProgressSink;

// One entry of a listing.
struct LArchiveEntry {
  enum Kind : uint8_t { kFile = 0, kFolder = 1, kLink = 2 };
  LArchiveEntry* next = nullptr;
  char16_t name[260] = {};  // as stored, '/' between folders
  int32_t size = 0;         // bytes (INT32_MAX for larger entries)
  Kind kind = kFile;
};
void FreeArchiveList(LArchiveEntry** list);

// 0 when the "7zip" component is installed or could be installed now;
// otherwise 1 when the sink reports a cancel, else 2.
void EnsureSevenZipInstalled(int32_t* result, LProgressSink* sink);

// The tool's full argument vector: the tool, "-sccUTF-8" (names in UTF-8),
// then the empty password switch "-p" unless the command (the first
// argument) adds, deletes or renames ("a", "d", "rn", "/rn"), then the
// arguments. An empty password makes an encrypted archive fail instead of
// asking; standard input is /dev/null besides.
bool BuildSevenZipCommand(const char16_t* tool, const LStrList& arguments, LStrList* command);

// Runs the tool (not installed: 1 when the sink reports a cancel, else 2;
// nothing is installed here) and waits up to one hour through the sink: 0
// when it ended with exit status 0, 1 cancelled (the tool is ended), 2 on
// time-out, a start failure or another exit status. With a capture file
// both output streams go there, else nowhere.
void RunSevenZip(int32_t* result, LProgressSink* sink, const LStrList& arguments, const char16_t* captureFile);

// Reads the tool's technical listing ("l -slt"): the entries after the
// first line of dashes, one per "Path = " block, folders included. False
// when a name is empty or does not fit 259 characters (a cut name could name
// another entry). No dashed line gives an empty list.
bool ParseSevenZipListing(const char16_t* text, LArchiveEntry** list);
// Relative, without "..", drive or control characters.
bool IsSafeArchiveEntryName(const char16_t* name);

// The archive's files and links in listed order (folders left out). A missing
// archive, a failed or cancelled run or a listing that cannot be read gives 2.
void ListArchive(int32_t* result, LProgressSink* sink, const char16_t* archive, LArchiveEntry** list);
// The same with the folders.
void ListArchiveItems(int32_t* result, LProgressSink* sink, const char16_t* archive, LArchiveEntry** list);

// Extracts everything with full paths into folder (created when missing),
// replacing files there. The tool unpacks into a private folder inside the
// target first; only when every entry and link checks out is the result
// moved into place (never through a link already in the target).
void ExtractArchive(int32_t* result, LProgressSink* sink, const char16_t* archive, const char16_t* folder);
// Extracts one entry (its last name part, no folders) into a new temporary
// folder and moves it to target (replacing a file there, waiting out
// sharing for up to 5000 ms). 2 when the entry does not come out as a
// regular file or cannot be moved; the temporary folder is always removed.
void ExtractArchiveFile(int32_t* result, LProgressSink* sink, const char16_t* archive, const char16_t* entry,
                        const char16_t* target);
// Lists the archive, then extracts its entries one by one below destination
// with their relative paths, showing each name on line 0 and the progress;
// "Zip file could not be opened: %s" or "File could not be extracted from
// Zip file: %s" through ShowErrorFormat on failure (2); 1 when cancelled.
void ExtractZipWithProgress(int32_t* result, LProgressSink* sink, const char16_t* archive,
                            const char16_t* destination);
