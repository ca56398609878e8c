// The online services an exported file is handed to. The network layer
// above registers them at start-up (tests register doubles); without them
// every upload fails. The services keep their own keys and tokens: their
// application keys come from configuration outside the program's sources,
// their tokens from their own store, readable by the user alone; nothing
// here holds or logs a secret.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LProgressSink;

struct LYouTubeRequest {
  const char16_t* filePath;
  const char16_t* title;
  const char16_t* description;  // "" when none
  const char16_t* categoryId;
  const char16_t* keywords;
  int32_t privacy;
};

struct LVimeoRequest {
  const char16_t* filePath;
  const char16_t* title;
  const char16_t* description;  // "" when none
  int32_t privacy;
  const char16_t* extra;
};

// Content types of a Flickr upload.
enum : int32_t { kFlickrPhoto = 1, kFlickrOther = 3 };

struct LFlickrRequest {
  const char16_t* filePath;
  const char16_t* fileName;
  int32_t contentType;
  const char16_t* title;        // null when empty
  const char16_t* description;  // null when empty
  const char16_t* tags;         // null when empty
  int32_t safety;
  bool isPublic, isFriend, isFamily, isHidden;
  const char16_t* userId;
};

// One cloud storage account (Dropbox, Google Drive, OneDrive).
class LCloudStorage {
 public:
  virtual ~LCloudStorage() = default;
  // Signs in: 0 done, 1 cancelled, 2 failed.
  virtual int32_t Connect(LProgressSink& progress) = 0;
  // Uploads the local file to the remote path ("/" separators): 0, 1, 2;
  // on 0 the file's link.
  virtual int32_t Upload(LProgressSink& progress, const char16_t* localPath, const char16_t* remotePath,
                         bool overwrite, LStringW* link) = 0;
};

class LUploadServices {
 public:
  // Results: 0 done, 1 cancelled, other codes failed (the client's own).
  // Refreshes the YouTube access token in the token cache "YouTubeAuthCache".
  virtual int32_t RefreshYouTubeToken(LProgressSink& progress) = 0;
  // The cached access token; false when there is none.
  virtual bool ReadYouTubeAccessToken(LStringW* token) = 0;
  virtual int32_t UploadToYouTube(LProgressSink& progress, const LStringW& token, const LYouTubeRequest& request,
                                  LStringW* videoId) = 0;
  // The stored Vimeo token; empty when the user is not signed in.
  virtual void GetVimeoToken(LStringW* token) = 0;
  virtual int32_t VerifyVimeoToken(LProgressSink& progress, const LStringW& token) = 0;
  virtual int32_t UploadToVimeo(LProgressSink& progress, const LStringW& token, const LVimeoRequest& request,
                                LStringW* link) = 0;
  // The service opens the file (waiting while it is held), signs the call
  // with the user's stored token and its own application key.
  virtual int32_t UploadToFlickr(LProgressSink& progress, const LFlickrRequest& request, LStringW* photoId) = 0;
  // A new storage object for destination 12, 13 or 16; null when none.
  virtual LCloudStorage* CreateCloudStorage(int32_t destination) = 0;

 protected:
  ~LUploadServices() = default;
};

// Null removes the registration.
void SetUploadServices(LUploadServices* services);
LUploadServices* GetUploadServices();
