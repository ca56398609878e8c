// The formatting conveniences of LProgressSink, apart from the interface so
// that only their users link the formatter.
#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"

namespace {

// The report buffer: 8191 characters, the terminator included.
constexpr uint64_t kReportBufferCharacters = 8191;

void FormatReport(char16_t* buffer, const char16_t* format, const LFormatArg* args) {
  LFixedStringW target(buffer, kReportBufferCharacters);
  FormatString(&target, format, args);
  target.Terminate();
}

}  // namespace

void LProgressSink::ShowErrorFormat(const char16_t* format, const LFormatArg* args) {
  char16_t text[kReportBufferCharacters];
  FormatReport(text, format, args);
  ShowError(text);
}

void LProgressSink::SetTextFormat(const char16_t* format, const LFormatArg* args) {
  char16_t text[kReportBufferCharacters];
  FormatReport(text, format, args);
  SetText(text, 0);
}
