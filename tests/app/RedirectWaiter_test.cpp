// Redirect waiters: the scheme dispatch wakes the waiter registered under the
// service name, keeps only the first address, and never reaches a waiter
// that is gone.
#include "app/RedirectWaiter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/system/SchemeUrl.h"
#include "platform/Event.h"

namespace {

// A string cannot be built from a null pointer, so a waiter without an address gives an empty
// text.
std::u16string Address(const LRedirectWaiter& waiter) { return waiter.address.c_str() ? waiter.address.c_str() : u""; }

TEST(RedirectWaiter, OnlyTheFirstRedirectIsKept) {
  LRedirectWaiter waiter;
  InitRedirectWaiter(&waiter, u"dropboxauth");
  EXPECT_FALSE(PlatformIsEventSet(waiter.event));
  DispatchSchemeUrl(u"qvx.roduvido://dropboxauth?code=first");
  DispatchSchemeUrl(u"qvx.roduvido://dropboxauth?code=second");
  EXPECT_TRUE(PlatformIsEventSet(waiter.event));
  // The kept address starts at the service name; the scheme and its slashes are gone.
  EXPECT_EQ(Address(waiter), u"dropboxauth?code=first");
  LStringW address;
  EXPECT_TRUE(FinishRedirectWaiter(&waiter, &address));
  EXPECT_EQ(std::u16string(address.c_str()), u"dropboxauth?code=first");
  // Unregistered: a later redirect reaches nobody.
  DispatchSchemeUrl(u"qvx.roduvido://dropboxauth?code=late");
}

TEST(RedirectWaiter, ASecondWaiterOfTheNameTakesOver) {
  LRedirectWaiter first;
  LRedirectWaiter second;
  InitRedirectWaiter(&first, u"flickrauth");
  InitRedirectWaiter(&second, u"flickrauth");
  // The form without slashes reaches the waiter too, and the name ends at the "/" before the
  // query.
  DispatchSchemeUrl(u"qvx.roduvido:flickrauth/?oauth_token=t");
  EXPECT_FALSE(PlatformIsEventSet(first.event));
  EXPECT_TRUE(PlatformIsEventSet(second.event));
  // The first going away leaves the second registered.
  first.~LRedirectWaiter();
  new (&first) LRedirectWaiter();
  LStringW address;
  EXPECT_TRUE(FinishRedirectWaiter(&second, &address));
  EXPECT_EQ(std::u16string(address.c_str()), u"flickrauth/?oauth_token=t");
}

TEST(RedirectWaiter, OtherNamesAndStrangeAddressesChangeNoWaiter) {
  LRedirectWaiter waiter;
  InitRedirectWaiter(&waiter, u"gdriveauth");
  // In turn: an unregistered name, a foreign scheme, an address with no name, and a registered
  // name followed by a line break.
  for (const char16_t* url : {u"qvx.roduvido://otherauth?x=1", u"https://gdriveauth", u"qvx.roduvido://",
                              u"qvx.roduvido://gdriveauth\n?x=1"}) {
    DispatchSchemeUrl(url);
  }
  EXPECT_FALSE(PlatformIsEventSet(waiter.event));
  LStringW address;
  // Finishing without a redirect returns false and leaves the address empty.
  EXPECT_FALSE(FinishRedirectWaiter(&waiter, &address));
  EXPECT_TRUE(address.IsEmpty());
}

TEST(RedirectWaiter, AWaiterThatGoesIsUnregistered) {
  {
    LRedirectWaiter waiter;
    InitRedirectWaiter(&waiter, u"vimeoauth");
  }
  DispatchSchemeUrl(u"qvx.roduvido://vimeoauth?code=1");  // must not touch the gone waiter
  LUrlHandlerList* list = GetUrlHandlerList();
  // The list is walked under its own lock. Looking for the name directly shows that the node is
  // gone, which a quiet dispatch alone would not prove.
  std::lock_guard<std::mutex> hold(list->lock);
  for (LUrlHandlerList::Node* node = list->head; node; node = node->next) {
    EXPECT_NE(std::u16string(node->name), u"vimeoauth");
  }
}

}  // namespace
