/*
 * Sends an exported file to the registered service for its destination type and stores the id or
 * link that comes back. UploadExportedFile sorts out types that are refused or need no upload,
 * then hands the request to a helper for that kind of service. The helpers return 0, 1 or a
 * failure code and set request.result only on 0. After success the local file is deleted if the
 * destination asks for it, except for Vimeo; after a failure it is left in place.
 */
#include "export/jobs/UploadExportedFile.h"

#include <memory>

#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/text/TextCompare.h"
#include "export/jobs/UploadServices.h"
#include "platform/FileSystem.h"

namespace {

LUploadServices* gServices = nullptr;

const char16_t* OrNull(const char16_t* text) { return text && text[0] ? text : nullptr; }

// The last component of the path; "C:" alone has none.
const char16_t* FileNameOf(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (IsPathSeparator(*p)) name = p + 1;
  // Points at the terminator, so the result is an empty string and not null.
  if (name == path && path[0] && path[1] == u':' && path[2] == 0) return path + 2;
  return name;
}

int32_t UploadYouTube(LProgressSink& progress, LUploadServices& s, LUploadRequest& request) {
  const LExportDestination& d = *request.destination;
  // Refreshed before the token is read, so the upload uses what the refresh left in the cache.
  int32_t r = s.RefreshYouTubeToken(progress);
  if (r == 1) return 1;
  if (r != 0) {
    progress.ShowError(u"Unable to refresh YouTube access token.");
    return r;
  }
  LStringW token;
  if (!s.ReadYouTubeAccessToken(&token)) token.Assign(u"");
  LYouTubeRequest y{d.uploadPath, d.youTube.title, d.youTube.description.c_str(), d.youTube.categoryId,
                    d.youTube.keywords, d.youTube.privacy};
  LStringW id;
  r = s.UploadToYouTube(progress, token, y, &id);
  if (r == 1) return 1;
  if (r != 0) {
    progress.ShowError(u"Could not upload to YouTube.");
    return r;
  }
  request.result.Assign(id.c_str());
  return 0;
}

int32_t UploadVimeo(LProgressSink& progress, LUploadServices& s, LUploadRequest& request) {
  const LExportDestination& d = *request.destination;
  LStringW token;
  s.GetVimeoToken(&token);
  if (token.length == 0) {
    progress.ShowError(u"User was not logged into Vimeo");
    return 2;
  }
  int32_t r = s.VerifyVimeoToken(progress, token);
  // The code goes back as it is, without a message from here.
  if (r != 0) return r;
  LVimeoRequest v{d.uploadPath, d.vimeo.title, d.vimeo.description.c_str(), d.vimeo.privacy, d.vimeo.extra};
  LStringW link;
  r = s.UploadToVimeo(progress, token, v, &link);
  if (r == 0) request.result.Assign(link.c_str());
  return r;
}

int32_t UploadFlickr(LProgressSink& progress, LUploadServices& s, LUploadRequest& request) {
  const LExportDestination& d = *request.destination;
  const char16_t* name = FileNameOf(d.uploadPath);
  char16_t extension[260];
  GetFileExtension(extension, name);
  // The type is chosen by the name's ending alone, ignoring case: "A.JPG" is a photo, "a.gif" is
  // other.
  bool photo = TextEqualsNoCase(extension, u".jpg") || TextEqualsNoCase(extension, u".png");
  LFlickrRequest f{d.uploadPath,
                   name,
                   photo ? kFlickrPhoto : kFlickrOther,
                   OrNull(d.flickr.title),
                   OrNull(d.flickr.description),
                   OrNull(d.flickr.tags),
                   d.flickr.safety,
                   d.flickr.isPublic,
                   d.flickr.isFriend,
                   d.flickr.isFamily,
                   d.flickr.isHidden,
                   d.flickr.userId};
  LStringW id;
  int32_t r = s.UploadToFlickr(progress, f, &id);
  if (r == 0) request.result.Assign(id.c_str());
  return r;
}

int32_t UploadCloud(LProgressSink& progress, LUploadServices& s, LUploadRequest& request) {
  const LExportDestination& d = *request.destination;
  // Owns the new storage object, so it is destroyed on every way out.
  std::unique_ptr<LCloudStorage> storage(s.CreateCloudStorage(d.type));
  if (!storage) return 2;
  const char16_t* name = d.type == kDestDropbox ? d.dropboxName : d.type == kDestGoogleDrive ? d.googleDriveName
                                                                                            : d.oneDriveName;
  LStringW remote;
  CloudRemotePath(d.type, name, &remote);
  int32_t r = storage->Connect(progress);
  if (r == 2) return 2;
  LStringW link;
  // The true lets the upload replace a file already at the remote path.
  r = storage->Upload(progress, d.uploadPath, remote.c_str(), true, &link);
  if (r == 0) request.result.Assign(link.c_str());
  return r;
}

}  // namespace

// Kept as a bare pointer and not deleted here (the class has a protected destructor), so whoever
// registers the object must keep it alive while uploads can run.
void SetUploadServices(LUploadServices* services) { gServices = services; }
LUploadServices* GetUploadServices() { return gServices; }

// For OneDrive, "a\b.mp4" becomes "/Roduvido/a/b.mp4". Outside Dropbox, a null or empty name gives
// the folder alone.
void CloudRemotePath(int32_t destination, const char16_t* name, LStringW* out) {
  if (destination == kDestDropbox) {
    out->Assign(name);
  } else {
    out->Assign(destination == kDestOneDrive ? u"/Roduvido" : u"Roduvido");
    if (name && name[0]) {
      // A name that already starts with a separator gets no second one.
      if (!IsPathSeparator(name[0])) out->Append(u'/');
      out->Append(name);
    }
  }
  for (uint64_t i = 0; i < out->length; ++i)
    if (out->data[i] == u'\\') out->data[i] = u'/';
}

int32_t UploadExportedFile(LProgressSink& progress, LUploadRequest& request) {
  if (!request.destination) return 2;
  const LExportDestination& d = *request.destination;
  int32_t t = d.type;
  if (t > kDestSpherical || t == kDestRefused8 || t == kDestRefused17 || t < 0) return 2;
  // Relies on the numeric order of the types: everything from kDestDropbox to kDestOneDrive counts
  // as an upload, including 14, which no case below handles.
  bool upload = t == kDestYouTube || t == kDestFlickr || (t >= kDestDropbox && t <= kDestOneDrive);
  if (!upload) return 0;
  request.flag = 0;
  // Starts as failed, which is what a missing registration or type 14 returns.
  int32_t result = 2;
  LUploadServices* s = gServices;
  if (s) {
    switch (t) {
      case kDestYouTube: result = UploadYouTube(progress, *s, request); break;
      case kDestVimeo: result = UploadVimeo(progress, *s, request); break;
      case kDestFlickr: result = UploadFlickr(progress, *s, request); break;
      case kDestDropbox:
      case kDestGoogleDrive:
      case kDestOneDrive: result = UploadCloud(progress, *s, request); break;
      default: break;  // 14: no service
    }
  }
  // Vimeo keeps the local file whatever the setting says.
  if (result == 0 && t != kDestVimeo && d.uploadDeleteFile) PlatformDeleteFile(d.uploadPath);
  return result;
}
