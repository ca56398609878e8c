/*
 * The tests register recording handlers in the shared list, dispatch URLs and look at which
 * handler received which text. The list's lock is held around Set and Remove and released before
 * each dispatch. Matching uses only the name after the scheme, but the handler receives the rest
 * of the URL with its query or fragment.
 */
#include "base/system/SchemeUrl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utf.h"

namespace {

struct Received {
  std::vector<std::u16string> texts;
};

void Record(const char16_t* text, void* context) { static_cast<Received*>(context)->texts.emplace_back(text); }

// Registers a recording handler under a name for the test's duration.
struct ScopedHandler {
  const char16_t* name;
  Received received;
  explicit ScopedHandler(const char16_t* handlerName) : name(handlerName) {
    LUrlHandlerList* list = GetUrlHandlerList();
    std::lock_guard<std::mutex> hold(list->lock);
    // The handler keeps a pointer to received, so this object must stay at one address until the
    // destructor has removed the name.
    list->Set(name, new LUrlHandler{Record, &received});
  }
  ~ScopedHandler() {
    LUrlHandlerList* list = GetUrlHandlerList();
    std::lock_guard<std::mutex> hold(list->lock);
    list->Remove(name);
  }
};

TEST(SchemeUrl, DispatchTable) {
  ScopedHandler msauth(u"msauth");
  ScopedHandler google(u"googleauth");
  // The scheme, the colon and up to two slashes are dropped, and the name ends at '?' or '#'. For
  // "msauth/?code=x" the name part is "msauth/"; without its one trailing slash it matches
  // "msauth", while the handler still gets the slash and the query.
  struct Case {
    const char16_t* url;
    const char16_t* msauthGets;  // null: the msauth handler gets nothing
  } cases[] = {
      {u"qvx.roduvido://msauth/?code=x", u"msauth/?code=x"},
      {u"qvx.roduvido:msauth?code=x", u"msauth?code=x"},
      {u"qvx.roduvido:/msauth#frag", u"msauth#frag"},
      {u"QVX.Roduvido://msauth", u"msauth"},  // schemes ignore case
      {u"qvx.roduvido://msauth//", nullptr},   // one trailing '/' goes, not two
      {u"qvx.roduvido://MSAUTH", nullptr},     // names compare exactly
      {u"qvx.roduvido://", nullptr},
      {u"qvx.roduvido:/", nullptr},
      {u"qvx.roduvido:///", nullptr},
      {u"qvx.roduvido://unknown?code=x", nullptr},
      {u"https://msauth/?code=x", nullptr},
      {u"qvx.roduvid", nullptr},
      {u"qvx.roduvido://msauth/?code=a\nb", nullptr},  // control characters: refused
  };
  for (const auto& c : cases) {
    msauth.received.texts.clear();
    DispatchSchemeUrl(c.url);
    if (c.msauthGets) {
      ASSERT_EQ(msauth.received.texts.size(), 1u) << U8(c.url);
      EXPECT_EQ(msauth.received.texts[0], c.msauthGets);
    } else {
      EXPECT_TRUE(msauth.received.texts.empty());
    }
  }
  // No case may reach the second handler, which shows that refused URLs are not passed to some
  // other entry.
  EXPECT_TRUE(google.received.texts.empty());
  DispatchSchemeUrl(u"qvx.roduvido:googleauth?code=1");
  EXPECT_EQ(google.received.texts.size(), 1u);

  // The URL has 28 + 5000 characters and is dropped for its length alone, since its short form is
  // delivered above.
  std::u16string longUrl = u"qvx.roduvido://msauth/?code=" + std::u16string(5000, u'c');
  msauth.received.texts.clear();
  DispatchSchemeUrl(longUrl.c_str());
  EXPECT_TRUE(msauth.received.texts.empty());
  DispatchSchemeUrl(nullptr);
}

TEST(SchemeUrl, ReplacingAndRemovingHandlers) {
  Received first, second;
  LUrlHandlerList* list = GetUrlHandlerList();
  {
    std::lock_guard<std::mutex> hold(list->lock);
    list->Set(u"vimeoauth", new LUrlHandler{Record, &first});
    // Setting a name again replaces its handler, so only second hears the dispatch.
    list->Set(u"vimeoauth", new LUrlHandler{Record, &second});
  }
  DispatchSchemeUrl(u"qvx.roduvido://vimeoauth?code=1");
  EXPECT_TRUE(first.texts.empty());
  EXPECT_EQ(second.texts.size(), 1u);
  {
    std::lock_guard<std::mutex> hold(list->lock);
    list->Remove(u"vimeoauth");
    list->Remove(u"vimeoauth");  // nothing left: nothing happens
  }
  DispatchSchemeUrl(u"qvx.roduvido://vimeoauth?code=2");
  EXPECT_EQ(second.texts.size(), 1u);
}

}  // namespace
