/*
 * Gathers facts about the machine, its memory and the failure into a query string, opens the
 * bug-report page with it and hands the dump to the uploader. A living process enters through
 * SendProblemReport, which takes a new dump or looks for one left by the previous run; a helper
 * enters through ReportCrashInChild, which dumps the crashed process first. Both build their data
 * on AppendReportData and, when a report is made, pass through OpenBugReportPage. The data is a
 * query inside the page's own query, so its free-text values are encoded once by themselves and
 * again with the whole.
 */
#include "app/diagnostics/ProblemReport.h"

#include <ctime>

#include "app/GpuProbe.h"
#include "app/MainThreadState.h"
#include "app/Settings.h"
#include "app/SystemInfo.h"
#include "app/WebPages.h"
#include "app/diagnostics/CallStackRecord.h"
#include "app/diagnostics/CrashRecord.h"
#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/DumpRoles.h"
#include "app/diagnostics/ReportServices.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/digests/Random.h"
#include "base/threads/SilentProgressSink.h"
#include "base/system/SystemVersion.h"
#include "base/threads/ThreadTable.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/SystemFacts.h"
#include "platform/SystemInfo.h"

namespace {

constexpr uint64_t kReportLimit = 8192;
constexpr int kMaxAdapters = 16;
constexpr char16_t kBuildNumber[] = u"891606";

const char16_t kAskCrashText[] =
    u"Roduvido Video Editor has crashed because of an abnormal exception.\r\n\r\nHelp us fix this problem by "
    u"clicking 'Report Bug' below, then sharing the details with our developers.\r\n\r\nThank you for your help!";

void AppendEncoded(LStringW* target, const char16_t* text) { UrlEncodeAppendW(target, text ? text : u""); }

// Cuts the text at limit characters and terminates it.
void CutAt(LStringW* text, uint64_t limit) {
  if (text->length > limit) text->length = limit;
  text->Terminate();
}

// "virtualmachine", "sandbox" or "none".
const char16_t* MachineKind() {
  // The virtual machine test comes first, so a sandbox inside a virtual machine is reported as the
  // machine.
  if (IsHypervisorPresent() || IsVirtualMachineByBios()) return u"virtualmachine";
  return IsRunningInSandbox() ? u"sandbox" : u"none";
}

void AppendSettingEncoded(LStringW* target, const char16_t* name) {
  LStringW value;
  ReadSettingStringAlloc(u"Software", name, u"", &value);
  AppendEncoded(target, value.c_str());
}

// The file's size, or false when it cannot be opened (*error: why).
bool DumpSize(const char16_t* path, uint64_t* size, uint32_t* error) {
  *size = 0;
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, kFileOpenNoFollow);
  if (file == kInvalidFileHandle) {
    *error = GetLastFileError();
    return false;
  }
  // A file that opens but cannot be measured still returns true, with size 0, so callers treat it
  // as an empty dump and not as a missing one.
  if (!PlatformGetFileSizeOf(file, size)) *size = 0;
  PlatformCloseFile(file);
  return true;
}

// "...bug.html?software=Roduvido&version=18.65&xi=<xi>&iid=<iid>&data=<data>&appbits=64&rdf=<rdf>".
void OpenBugReportPage(const LStringW& xi, const char16_t* data) {
  char16_t iid[kMaxPath];
  ReadSettingString(u"Software", u"IID", u"", iid);
  char16_t rdf[kMaxPath];
  FormatCallStackRecord(rdf);
  LStringW address;
  // Both callers pass data already percent-encoded, so it goes in as plain text; encoding it here
  // would add one layer too many.
  AppendFormatString(&address, u"%s?software=Roduvido&version=18.65&xi=%U&iid=%U&data=%s&appbits=64&rdf=%s",
                     FormatArgs(kBugReportPage, xi, iid, data, rdf).data());
  // The limit covers the whole address, so overlong data first costs the fields behind it and then
  // its own end.
  CutAt(&address, kReportLimit);
  OpenReportPage(address.c_str());
}

void AppendSystemText(LStringW* target) {
  LKernelVersion kernel = PlatformKernelVersion();
  // The numbers are joined without a separator: kernel 6.8 gives "Linux68", and under Wine
  // "Linux68-wine".
  AppendFormatString(target, u"Linux%d%d%s",
                     FormatArgs(kernel.major, kernel.minor, IsRunningUnderWine() ? u"-wine" : u"").data());
}

}  // namespace

void ListDisplayAdapters(LStringW* out) {
  out->Clear();
  LDisplayAdapter adapters[kMaxAdapters];
  int count = PlatformListDisplayAdapters(adapters, kMaxAdapters);
  LStrList entries;
  for (int i = 0; i < count; ++i) {
    const LDisplayAdapter& adapter = adapters[i];
    LStringW entry;
    if (!adapter.driver[0]) {
      entry.Assign(u"Unknown adapter(s)");
    } else {
      const uint64_t gib = uint64_t{1} << 30;
      bool large = adapter.memoryBytes >= gib;
      // The shift drops the fraction: 512 MiB becomes "512MB", exactly 1 GiB is the first size
      // shown in GB, and 1.5 GiB becomes "1GB".
      AppendFormatString(&entry, large ? u"%s (%s) %s %IuGB" : u"%s (%s) %s %IuMB",
                         FormatArgs(adapter.driver, adapter.pciId, adapter.version,
                                    adapter.memoryBytes >> (large ? 30 : 20))
                             .data());
      entry.Terminate();
    }
    // Adapters without a driver name all produce the same text, so several of them leave one
    // entry; two identical cards do likewise.
    if (entry.IsEmpty() || entries.Find(entry.c_str()) >= 0) continue;
    entries.Add(entry.c_str());
    if (out->length) out->AppendText(u", ");
    out->AppendText(entry.c_str());
  }
  out->Terminate();
}

void AppendSystemInfo(LStringW* target) {
  LKernelVersion kernel = PlatformKernelVersion();
  AppendFormatString(target, u"osver=%d.%d %d&osbits=64&appbits=64&memphys=%d&cpu=",
                     FormatArgs(kernel.major, kernel.minor, kernel.patch, MegabytesOf(PlatformTotalPhysicalMemory()))
                         .data());
  char16_t cpu[kMaxPath];
  PlatformProcessorName(cpu, kMaxPath);
  LStringW trimmed;
  trimmed.Assign(cpu);
  trimmed.TrimLeft();
  trimmed.TrimRight();
  // Encoded by itself, so that an ampersand in the processor name cannot start a new field once
  // the outer encoding is undone.
  AppendEncoded(target, trimmed.c_str());
  target->AppendText(u"&disp=");
  LStringW adapters;
  ListDisplayAdapters(&adapters);
  AppendEncoded(target, adapters.c_str());
  target->AppendText(u"&gpu=");
  LStringW gpu;
  DescribeGpu(&gpu);
  AppendEncoded(target, gpu.c_str());
  target->AppendText(IsCurrentUserAdmin() ? u"&user=admin&rdf=" : u"&user=std&rdf=");
  char16_t rdf[kMaxPath];
  FormatCallStackRecord(rdf);
  target->AppendText(rdf);
  AppendFormatString(target, u"&svnr=%s&decoder=", FormatArgs(kBuildNumber).data());
  AppendSettingEncoded(target, u"RunningDecoder");
  target->AppendText(u"&encoder=");
  AppendSettingEncoded(target, u"RunningEncoder");
  target->AppendText(u"&svar=");
  AppendSettingEncoded(target, u"SVar");
  AppendFormatString(target, u"&vm=%s&gpudriverversion=", FormatArgs(MachineKind()).data());
  AppendEncoded(target, InitGpuCapabilities().driverVersion);
  uint64_t process = 0, limit = 0, committed = 0;
  GetProcessMemoryCounters(&process, &limit, &committed);
  // pgsize is the limit and pgused the committed amount, both in megabytes; the process counter is
  // fetched but not sent. Standing last, these fields are the first to go when a caller cuts the
  // text.
  AppendFormatString(target, u"&pgsize=%d&pgused=%d", FormatArgs(MegabytesOf(limit), MegabytesOf(committed)).data());
  target->Terminate();
}

void FormatSystemInfoParam(char16_t* out) {
  LStringW text;
  AppendSystemInfo(&text);
  // Encoding can lengthen the text, so this cut alone does not bound the result; the capacity
  // given to target, 8192 characters and the terminator, stands for the size of out.
  CutAt(&text, kReportLimit);
  LFixedStringW target(out, kReportLimit + 1);
  UrlEncodeW(&target, text.c_str());
  target.Terminate();
}

void AppendReportData(LStringW* target, const char16_t* uploadName, int32_t freeMb, int32_t largestMb) {
  // The limit counts from here, not from the start of target: with 100 characters already present,
  // the text may grow to 8292.
  uint64_t start = target->length;
  if (uploadName && uploadName[0]) AppendFormatString(target, u"dump=%s&", FormatArgs(uploadName).data());
  AppendFormatString(target, u"memfrhp=%d&memfrlg=%d&", FormatArgs(freeMb, largestMb).data());
  AppendSystemInfo(target);
  CutAt(target, start + kReportLimit);
}

void FormatReportDataParam(char16_t* out, const char16_t* uploadName, int32_t freeMb, int32_t largestMb) {
  LStringW text;
  AppendReportData(&text, uploadName, freeMb, largestMb);
  LFixedStringW target(out, kReportLimit + 1);
  UrlEncodeW(&target, text.c_str());
  target.Terminate();
}

void MakeDumpUploadName(char16_t* out, bool emptyDump) {
  time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  LFixedStringW text(out, kMaxPath);
  // tm counts years from 1900 and months from 0, hence the additions: year 100 and month 0 are
  // written as 2000 and 01. The random part is padded to four digits, so 42 appears as 0042.
  FormatString(&text, u"%s%.4d-%.2d-%.2d-%.2d-%.2d-%.2d-%04d.dmp",
               FormatArgs(emptyDump ? u"zero-" : u"", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                          utc.tm_min, utc.tm_sec, RandomForThread() % 10000)
                   .data());
  text.Terminate();
}

// Works in three stages: find or take a dump and settle the reason, build and open the page
// address, then upload the dump and delete it. The variable dump keeps the path of whichever file
// was chosen, so it means something to the last stage only when hasDump is true.
void SendProblemReport(bool live, const char16_t* reason) {
  int32_t freeMb = MegabytesOf(GetAvailableMemory());
  int32_t largestMb = MegabytesOf(GetLargestFreeAddressBlock());
  char16_t locks[kMaxPath] = {};
  char16_t waits[kMaxPath] = {};
  char16_t dump[kMaxPath] = {};
  bool hasDump = false;
  int32_t command;
  LStringW why;
  why.Assign(reason ? reason : u"");

  if (live) {
    FormatLockOwners(locks);
    FormatThreadWaits(waits);
    uint64_t size = 0;
    uint32_t error = 0;
    // The helper reports success even when its dump failed, so the file itself is opened and
    // measured before it counts.
    hasDump = GetDumpFilePath(kCrashDumpName, dump) && SaveDumpOutOfProcess(dump, 0) &&
              DumpSize(dump, &size, &error) && size > 0;
    command = MainActivity();
  } else {
    uint64_t size = 0;
    uint32_t openError = 0;
    bool hangFileFound = false;
    // The invalid-parameter dump wins; the hang dump is looked at only when that one is missing,
    // empty or has no path.
    if (GetDumpFilePath(kInvalidParameterDumpName, dump) && DumpSize(dump, &size, &openError) && size > 0) {
      hasDump = true;
      why.Assign(u"InvalidParameter");
    } else if (GetDumpFilePath(kHangDumpName, dump)) {
      // Cleared so that an error reported below belongs to the hang dump and not to the file tried
      // before it.
      openError = 0;
      hangFileFound = DumpSize(dump, &size, &openError);
      if (hangFileFound && size > 0) {
        hasDump = true;
        why.Assign(u"HangMonitor");
      }
    }
    if (!hasDump) {
      int32_t dumpError = ReadSettingInt(u"Errors", u"DmpErr", 0);
      // Without a dump the caller's reason gives way to the cause, and a stored writer error comes
      // first: 28 gives "DmpErr(1C)". Otherwise a hang file that failed to open with error 2 gives
      // "DmpOpenErr(2)", and one that opened with no bytes in it gives "DmpSize".
      why.Clear();
      if (dumpError != 0) {
        AppendFormatString(&why, u"DmpErr(%X)", FormatArgs(dumpError).data());
      } else if (!hangFileFound) {
        AppendFormatString(&why, u"DmpOpenErr(%X)", FormatArgs(openError).data());
      } else {
        why.Assign(u"DmpSize");
      }
    }
    // These texts were stored by the watchdog's RecordHang and stay in the settings afterwards, so
    // they are attached only when a hang file shows that there was such a hang. An empty file is
    // enough.
    if (hangFileFound) {
      ReadSettingString(u"Errors", u"MAR", u"", locks);
      ReadSettingString(u"Errors", u"twait", u"", waits);
    }
    command = ReadSettingInt(u"Software", u"LastHangCmd", 6);
  }

  char16_t uploadName[kMaxPath] = {};
  // Without a dump the name stays empty, and AppendReportData then leaves out the dump field.
  if (hasDump) MakeDumpUploadName(uploadName, false);
  LStringW data;
  AppendReportData(&data, uploadName, freeMb, largestMb);
  if (locks[0]) AppendFormatString(&data, u"&mar=%s", FormatArgs(locks).data());
  if (waits[0]) AppendFormatString(&data, u"&twait=%s", FormatArgs(waits).data());
  CutAt(&data, kReportLimit);
  LStringW encoded;
  AppendEncoded(&encoded, data.c_str());
  encoded.Terminate();
  // A second cut is needed because encoding turns one character into several: 8192 raw characters
  // can exceed the limit again.
  CutAt(&encoded, kReportLimit);

  LStringW xi;
  AppendFormatString(&xi, u"%s-", FormatArgs(why).data());
  AppendSystemText(&xi);
  // A finished value looks like "HangMonitor-Linux68-MAIN(Cmd12)" for a hang during command 12 on
  // kernel 6.8.
  AppendFormatString(&xi, u"-MAIN(Cmd%d)", FormatArgs(command).data());
  OpenBugReportPage(xi, encoded.c_str());

  if (hasDump) {
    LSilentProgressSink sink;
    sink.SetText(u"Uploading crash dump file", 0);
    UploadCrashDump(&sink, dump, uploadName);
    // Deleted whatever the upload returned, so the next start does not find the same dump and
    // report it again.
    PlatformDeleteFile(dump);
  }
}

int32_t ReportCrashInChild(const LCrashRecord& record) {
  char16_t dump[kMaxPath] = {};
  // The dump comes before any page or question, so it exists whichever way the function returns.
  bool hasDump = GetDumpFilePath(kCrashDumpName, dump) &&
                 WriteDumpOfProcess(record.processId, record.threadId, dump, &record, record.largestFreeBlockMb);
  // The sign of articleCode picks the page: 0 means no article, 12 opens knowledge base article
  // 12, and -12 opens product article 12. With an article the user is not asked and nothing is
  // uploaded. Without one the setting is written before the question, so it is there even after a
  // "No".
  if (record.articleCode == 0) {
    WriteSettingString(u"Settings", u"VersionCheckAfterCrash", u"1");
  } else {
    if (record.articleCode > 0) {
      OpenKnowledgeBaseArticle(record.articleCode);
    } else {
      OpenProductArticle(-record.articleCode);
    }
    return 1;
  }
  if (!AskYesNoSystemModal(kAskCrashText, u"Abnormal Execution Problem", u"Report Bug", u"No")) return 0;

  char16_t uploadName[kMaxPath] = {};
  if (hasDump) {
    LFileInfo info;
    // The writer may have succeeded and the file still be gone or hold nothing; the upload name
    // then starts with "zero-".
    bool empty = !PlatformGetFileInfo(dump, &info) || info.size == 0;
    MakeDumpUploadName(uploadName, empty);
  }
  char16_t data[kReportLimit + 1];
  // The memory figures come from the record, because measuring here would describe the helper and
  // not the crashed process.
  FormatReportDataParam(data, uploadName, static_cast<int32_t>(record.freeMemoryMb), record.largestFreeBlockMb);
  LStringW xi;
  AppendFormatString(&xi, u"GUI-%s", FormatArgs(record.crashId).data());
  OpenBugReportPage(xi, data);
  if (hasDump) {
    LSilentProgressSink sink;
    sink.SetText(u"Uploading crash dump file", 0);
    UploadCrashDump(&sink, dump, uploadName);  // the local file stays: the next crash replaces it
  }
  return 0;
}
