/*
 * Passes questions, uploads and page openings to functions registered at run time and held in
 * atomic pointers. With none registered, a question counts as "No", an upload returns 2 and a page
 * goes to ShellOpen. Article numbers are first formatted into an address and then take the same
 * way as report pages.
 */
#include "app/diagnostics/ReportServices.h"

#include <atomic>

#include "app/WebPages.h"
#include "base/text/Format.h"
#include "base/system/ShellOpen.h"

namespace {

std::atomic<LYesNoQuestion> g_ask{nullptr};
std::atomic<LDumpUploader> g_upload{nullptr};
std::atomic<LPageOpener> g_open{nullptr};

void OpenArticle(const char16_t* format, int32_t number) {
  char16_t address[260];
  LFixedStringW text(address, 260);
  FormatString(&text, format, FormatArgs(number).data());
  text.Terminate();
  OpenReportPage(address);
}

}  // namespace

void SetYesNoQuestion(LYesNoQuestion ask) { g_ask.store(ask); }

bool AskYesNoSystemModal(const char16_t* text, const char16_t* caption, const char16_t* yesButton,
                         const char16_t* noButton) {
  // Loaded once into a local, so the pointer tested is the one called even if another thread
  // replaces it meanwhile.
  LYesNoQuestion ask = g_ask.load();
  return ask && ask(text, caption, yesButton, noButton);
}

void SetDumpUploader(LDumpUploader upload) { g_upload.store(upload); }

int32_t UploadCrashDump(LProgressSink* sink, const char16_t* path, const char16_t* uploadName) {
  LDumpUploader upload = g_upload.load();
  return upload ? upload(sink, kDumpUploadAddress, path, uploadName) : 2;
}

void SetReportPageOpener(LPageOpener open) { g_open.store(open); }

void OpenReportPage(const char16_t* address) {
  if (LPageOpener open = g_open.load()) {
    open(address);
  } else {
    ShellOpen(address);  // no browser: nothing happens, as intended
  }
}

void OpenKnowledgeBaseArticle(int32_t number) { OpenArticle(kKnowledgeBaseArticle, number); }
void OpenProductArticle(int32_t number) { OpenArticle(kProductArticle, number); }
