// What crash and problem reports need of the layers above: the system-modal
// yes/no question with its own button texts (the window layer registers its
// message box; with none, as without a display, the answer is the second
// button), the upload of a dump to the maker's service (the network layer
// registers it and sends only over HTTPS, to kDumpUploadAddress of
// app/WebPages.h; without it nothing is sent), and the opening of a web
// page (the desktop's browser by default).
#pragma once

#include <cstdint>

class LProgressSink;

using LYesNoQuestion = bool (*)(const char16_t* text, const char16_t* caption, const char16_t* yesButton,
                                const char16_t* noButton);
// Null removes the question box.
void SetYesNoQuestion(LYesNoQuestion ask);
// True for the first button.
bool AskYesNoSystemModal(const char16_t* text, const char16_t* caption, const char16_t* yesButton,
                         const char16_t* noButton);

// Sends the file under uploadName to address (always kDumpUploadAddress,
// an https address; the uploader verifies the server): 0 sent, 1 cancelled
// through the sink, 2 failed.
using LDumpUploader = int32_t (*)(LProgressSink* sink, const char16_t* address, const char16_t* path,
                                  const char16_t* uploadName);
void SetDumpUploader(LDumpUploader upload);
// 2 (failed) while no uploader is registered.
int32_t UploadCrashDump(LProgressSink* sink, const char16_t* path, const char16_t* uploadName);

// Opens an address in the browser; null restores the desktop's default.
using LPageOpener = void (*)(const char16_t* address);
void SetReportPageOpener(LPageOpener open);
void OpenReportPage(const char16_t* address);
// The maker's knowledge-base article, and the product's own article.
void OpenKnowledgeBaseArticle(int32_t number);
void OpenProductArticle(int32_t number);
