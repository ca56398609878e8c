// Knowledge-base articles of the maker's site, opened in the default
// browser. The address pattern is the setting "Settings" \
// "KnowledgeBaseArticleUrl", where "{number}" stands for the article.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char16_t* kKnowledgeBaseUrlSetting = u"KnowledgeBaseArticleUrl";
inline constexpr const char16_t* kDefaultKnowledgeBaseUrl = u"https://support.roduvido.org/kb/article/{number}";

// The address of the article from the pattern: false unless the result is
// an https address without spaces or control characters.
bool BuildKnowledgeBaseArticleUrl(const std::u16string& pattern, int32_t number, std::u16string* url);

// Opens the article with xdg-open (an argument vector, never a shell);
// false when the address is refused or the browser could not be started.
bool OpenProductKnowledgeBaseArticle(int32_t number);

// Test seam: what opens the address (null restores xdg-open).
using LUrlOpener = bool (*)(const char16_t* url);
void SetKnowledgeBaseOpenerForTesting(LUrlOpener opener);
