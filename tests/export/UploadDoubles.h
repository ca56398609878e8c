// Service doubles of the upload step: a cloud storage and the services,
// which log what they were handed and answer as told.
#pragma once

#include <string>
#include <vector>

#include "Utf.h"
#include "export/jobs/UploadServices.h"

// Stands in for the upload services without any network: each logged call adds one line to a
// shared list and returns an answer the test has set. The service double owns the list and lends
// it to the cloud storages it creates, so connects and uploads appear in one order with the calls
// of the other services. With the answers left as they are, every call succeeds.
class LTestCloud : public LCloudStorage {
 public:
  explicit LTestCloud(std::vector<std::string>* log) : log_(log) {}
  int32_t Connect(LProgressSink&) override {
    log_->push_back("connect");
    return connectAnswer;
  }
  int32_t Upload(LProgressSink&, const char16_t* localPath, const char16_t* remotePath, bool overwrite,
                 LStringW* link) override {
    // Only the remote path and the overwrite flag are logged. An upload here cannot fail; a cloud
    // failure has to come from connectAnswer.
    log_->push_back("upload " + U8(remotePath) + (overwrite ? " overwrite" : ""));
    link->Assign(u"https://cloud/link");
    (void)localPath;
    return 0;
  }
  int32_t connectAnswer = 0;

 private:
  // Not owned: it points at the log of the service double, which must outlive this storage.
  std::vector<std::string>* log_;
};

class LServiceDouble : public LUploadServices {
 public:
  int32_t RefreshYouTubeToken(LProgressSink&) override {
    log.push_back("refresh");
    return refreshAnswer;
  }
  bool ReadYouTubeAccessToken(LStringW* token) override {
    token->Assign(u"tok");
    return true;
  }
  int32_t UploadToYouTube(LProgressSink&, const LStringW& token, const LYouTubeRequest& r, LStringW* id) override {
    log.push_back("youtube " + U8(token.c_str()) + " " + U8(r.title) + " [" + U8(r.description) + "]");
    id->Assign(u"vid123");
    ++youTubeAttempts;
    // With succeedAt 3 and uploadAnswer 2, attempts one and two return 2 and the third returns 0.
    // The id is filled in even when the attempt fails.
    return succeedAt > 0 && youTubeAttempts >= succeedAt ? 0 : uploadAnswer;
  }
  // An empty vimeoToken plays a user who is not signed in.
  void GetVimeoToken(LStringW* token) override { token->Assign(vimeoToken.c_str()); }
  int32_t VerifyVimeoToken(LProgressSink&, const LStringW&) override {
    log.push_back("verify");
    return 0;
  }
  int32_t UploadToVimeo(LProgressSink&, const LStringW&, const LVimeoRequest& r, LStringW* link) override {
    log.push_back("vimeo " + U8(r.title));
    link->Assign(u"https://vimeo/1");
    return uploadAnswer;
  }
  int32_t UploadToFlickr(LProgressSink&, const LFlickrRequest& r, LStringW* id) override {
    log.push_back("flickr " + U8(r.fileName) + " type " + std::to_string(r.contentType) +
                  (r.title ? " titled" : " untitled"));
    id->Assign(u"photo9");
    return uploadAnswer;
  }
  LCloudStorage* CreateCloudStorage(int32_t destination) override {
    log.push_back("storage " + std::to_string(destination));
    // The double keeps no pointer to the new storage, so freeing it is up to the caller. The
    // answer is copied now; changing connectAnswer later affects only storages created after that.
    auto* cloud = new LTestCloud(&log);
    cloud->connectAnswer = connectAnswer;
    return cloud;
  }

  std::vector<std::string> log;
  int32_t refreshAnswer = 0, uploadAnswer = 0, connectAnswer = 0;
  // YouTube: the attempts so far, and the attempt from which uploads work
  // whatever uploadAnswer says (0: never).
  int32_t youTubeAttempts = 0, succeedAt = 0;
  std::u16string vimeoToken = u"vt";
};
