// The web addresses the program opens: the product's and the maker's pages.
// The maker's host is set here, in one place; ".example" stands until the
// real host is chosen, so that no address can lead to someone else's site.
#pragma once

inline constexpr char16_t kProductHomePage[] = u"https://www.qvxsoftware.example/roduvido/";
// The product's web address as the splash shows it.
inline constexpr char16_t kProductWebAddress[] = u"www.qvxsoftware.example/roduvido";
inline constexpr char16_t kTechnicalSupportPage[] = u"https://www.qvxsoftware.example/support/";
inline constexpr char16_t kCommunityForumPage[] = u"https://www.qvxsoftware.example/forum/roduvido/";
inline constexpr char16_t kVideoCataloguePage[] = u"https://www.qvxsoftware.example/video/";
inline constexpr char16_t kMakerBlogPage[] = u"https://www.qvxsoftware.example/blog/";
inline constexpr char16_t kTutorialPage[] = u"https://www.qvxsoftware.example/roduvido/tutorials/";
inline constexpr char16_t kKeyboardShortcutsPage[] = u"https://www.qvxsoftware.example/roduvido/help/shortcuts.html";
// The maker's social media pages, through redirects on the maker's host.
inline constexpr char16_t kMakerFacebookPage[] = u"https://www.qvxsoftware.example/go/facebook";
inline constexpr char16_t kMakerTwitterPage[] = u"https://www.qvxsoftware.example/go/twitter";
inline constexpr char16_t kMakerXPage[] = u"https://www.qvxsoftware.example/go/x";
inline constexpr char16_t kProductFacebookGroupPage[] = u"https://www.qvxsoftware.example/go/roduvido-facebook-group";
// Problem reports: the bug-report form (its query carries the report), the
// dump-upload service and the knowledge-base articles ("%d": the number).
inline constexpr char16_t kBugReportPage[] = u"https://www.qvxsoftware.example/software/bug.html";
inline constexpr char16_t kDumpUploadAddress[] = u"https://www.qvxsoftware.example/minidumpupload";
inline constexpr char16_t kKnowledgeBaseArticle[] = u"https://www.qvxsoftware.example/kb/%d.html";
inline constexpr char16_t kProductArticle[] = u"https://www.qvxsoftware.example/roduvido/kb/%d.html";
// The install-on-demand components: one component's page ("%s": its name)
// and the list of all of them.
inline constexpr char16_t kComponentDownloadPage[] = u"https://www.qvxsoftware.example/components/%s.html";
inline constexpr char16_t kComponentListPage[] = u"https://www.qvxsoftware.example/components/";
