/*
 * Puts an article number into an address pattern read from the settings and opens the result. The
 * https check runs on the finished text, after the substitution, so the pattern and the number are
 * judged together and a refused address never reaches an opener. An atomic pointer can replace the
 * desktop call with another opener.
 */
#include "app/KnowledgeBaseArticle.h"

#include <atomic>

#include "app/Settings.h"
#include "platform/DesktopOpen.h"

namespace {

std::atomic<LUrlOpener> g_opener{nullptr};

bool IsHttpsAddress(const std::u16string& url) {
  static const std::u16string scheme = u"https://";
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char16_t c = url[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != scheme[i]) return false;
  }
  // A host must follow the scheme.
  if (url[scheme.size()] == u'/') return false;
  for (char16_t c : url)
    if (c <= 0x20 || c == 0x7F || c == u'"' || c == u'<' || c == u'>' || c == u'\\') return false;
  return true;
}

}  // namespace

bool BuildKnowledgeBaseArticleUrl(const std::u16string& pattern, int32_t number, std::u16string* url) {
  if (!url || number < 0) return false;
  static const std::u16string key = u"{number}";
  std::u16string digits;
  for (char c : std::to_string(number)) digits.push_back(static_cast<char16_t>(c));
  std::u16string out = pattern;
  // The search resumes behind the inserted digits: with 42, "a/{number}/{number}" becomes
  // "a/42/42".
  for (size_t at = out.find(key); at != std::u16string::npos; at = out.find(key, at + digits.size()))
    out.replace(at, key.size(), digits);
  if (!IsHttpsAddress(out)) return false;
  *url = out;
  return true;
}

bool OpenProductKnowledgeBaseArticle(int32_t number) {
  LStringW pattern;
  ReadSettingStringAlloc(u"Settings", kKnowledgeBaseUrlSetting, kDefaultKnowledgeBaseUrl, &pattern);
  std::u16string url;
  // A pattern without data becomes empty text, which fails the length test.
  if (!BuildKnowledgeBaseArticleUrl(pattern.data ? std::u16string(pattern.data, pattern.length) : std::u16string(),
                                    number, &url))
    return false;
  LUrlOpener opener = g_opener.load();
  return opener ? opener(url.c_str()) : PlatformOpenWithDesktop(url.c_str());
}

void SetKnowledgeBaseOpenerForTesting(LUrlOpener opener) { g_opener = opener; }
