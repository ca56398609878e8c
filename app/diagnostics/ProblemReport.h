// Problem reports: the maker's bug-report page opened in the browser with
// every fact in its query (the user describes the problem there), and the
// dump, when there is one, sent to the dump-upload service. SendProblemReport
// runs in a living process (a pure virtual call, a previous run that ended
// abnormally); ReportCrashInChild runs in the helper copy that the crash
// handler starts, once the crashed process has been dumped.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LCrashRecord;

// The system information text: "osver=...&osbits=64&appbits=64&memphys=...
// &cpu=...&disp=...&gpu=...&user=...&rdf=...&svnr=891606&decoder=...
// &encoder=...&svar=...&vm=...&gpudriverversion=...&pgsize=...&pgused=...".
void AppendSystemInfo(LStringW* target);
// The same, percent-encoded, into an array of 8193.
void FormatSystemInfoParam(char16_t* out);
// The display adapters as "<description> <version> <memory>" entries, each
// once, joined by ", ".
void ListDisplayAdapters(LStringW* out);

// The report data: ["dump=<name>&"] "memfrhp=<free MB>&memfrlg=<largest
// block MB>&" and the system information; cut at 8192 characters.
void AppendReportData(LStringW* target, const char16_t* uploadName, int32_t freeMb, int32_t largestMb);
// The same, percent-encoded, into an array of 8193.
void FormatReportDataParam(char16_t* out, const char16_t* uploadName, int32_t freeMb, int32_t largestMb);

// "YYYY-MM-DD-hh-mm-ss-NNNN.dmp" in UTC with a random number below 10000
// ("zero-" in front for an empty dump), into an array of 260.
void MakeDumpUploadName(char16_t* out, bool emptyDump);

// A report from the living process. live: a problem happening now (the
// helper dumps this process, the lock-owner and wait tables go along, the
// command is the current activity). Otherwise the previous run's: its
// invalid-parameter or hang dump is sent when found, with the reason
// "InvalidParameter" or "HangMonitor" in place of the given one, or a word
// saying why there is none ("DmpErr(%X)", "DmpOpenErr(%X)", "DmpSize").
void SendProblemReport(bool live, const char16_t* reason);

// The helper's side of a crash: dumps the crashed process; for a crash in a
// module with a known article opens the article and returns 1; otherwise
// asks the user and, on "Report Bug", opens the report page and sends the
// dump. 0 when done.
int32_t ReportCrashInChild(const LCrashRecord& record);
