// What the report tests put in place of the windows, the browser and the
// network: recorded questions with set answers, opened pages and uploads,
// and the query of an opened page taken apart.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Utf.h"
#include "app/diagnostics/ReportServices.h"

struct ReportRecorder {
  std::vector<std::string> questions;  // the yes buttons of the questions asked
  std::vector<bool> answers;           // given in turn; "no" when they run out
  std::vector<std::string> pages;
  std::vector<std::pair<std::string, std::string>> uploads;  // path, upload name
  std::vector<std::string> uploadedContents;
  std::vector<std::string> addresses;  // where the uploads went
};

inline ReportRecorder*& CurrentRecorder() {
  static ReportRecorder* recorder = nullptr;
  return recorder;
}

// Installs the recorder for the life of the object.
class ScopedReportRecorder {
 public:
  ScopedReportRecorder() {
    CurrentRecorder() = &recorder;
    SetYesNoQuestion([](const char16_t*, const char16_t*, const char16_t* yes, const char16_t*) {
      ReportRecorder* r = CurrentRecorder();
      size_t turn = r->questions.size();
      r->questions.push_back(U8(yes));
      return turn < r->answers.size() && r->answers[turn];
    });
    SetReportPageOpener([](const char16_t* address) { CurrentRecorder()->pages.push_back(U8(address)); });
    SetDumpUploader([](LProgressSink*, const char16_t* address, const char16_t* path, const char16_t* name) {
      CurrentRecorder()->addresses.push_back(U8(address));
      CurrentRecorder()->uploads.emplace_back(U8(path), U8(name));
      CurrentRecorder()->uploadedContents.push_back(ReadBytes(U8(path)));
      return int32_t{0};
    });
  }
  ~ScopedReportRecorder() {
    SetYesNoQuestion(nullptr);
    SetReportPageOpener(nullptr);
    SetDumpUploader(nullptr);
    CurrentRecorder() = nullptr;
  }
  ReportRecorder recorder;
};

inline std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "k1=v1&k2=v2" as (key, raw value) pairs in order.
inline std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(at, end - at);
    size_t eq = pair.find('=');
    pairs.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    at = end + 1;
  }
  return pairs;
}

inline std::map<std::string, std::string> PageQuery(const std::string& address) {
  std::map<std::string, std::string> values;
  size_t q = address.find('?');
  if (q == std::string::npos) return values;
  for (auto& [key, value] : QueryPairs(address.substr(q + 1))) values[key] = PercentDecode(value);
  return values;
}
