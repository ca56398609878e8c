/*
 * Moves upload account values between the settings store and memory. The Flickr user id is stored
 * as plain text, while its two secrets live under twin names in enciphered form, with an older
 * clear value accepted on loading. Loading can therefore also write settings: it replaces a clear
 * secret by its twin once a cipher is available.
 */
#include "project/ExportAccounts.h"

#include "app/ProtectedValues.h"
#include "app/Settings.h"
#include "project/ExportConfig.h"

namespace {

constexpr const char16_t* kSection = u"ExportDialog";

struct LSecret {
  const char16_t* name;
  const char16_t* twin;  // the enciphered value's name
};
constexpr LSecret kToken{u"Flickr_AuthToken", u"_Flickr_AuthToken"};
constexpr LSecret kTokenSecret{u"Flickr_AuthTokenSecret", u"_Flickr_AuthTokenSecret"};

void LoadSecret(const LSecret& secret, char16_t* target) {
  target[0] = 0;
  char16_t path[kMaxPath];
  GetSettingsKeyPath(kSection, path);
  const LRegistryCipher* cipher = GetRegistryCipher();
  if (cipher && DecryptRegistryValue(cipher, path, secret.twin, target)) return;
  if (!SettingExists(kSection, secret.name)) return;
  if (!ReadSettingString(kSection, secret.name, u"", target)) target[0] = 0;
  if (!cipher) return;  // kept as it is until a cipher can take it
  // The clear value goes only after its twin is written, so a failed write leaves it for the next
  // load to try again.
  if (EncryptRegistryValue(cipher, path, secret.twin, target)) DeleteSetting(kSection, secret.name);
}

void SaveSecret(const LSecret& secret, const char16_t* text) {
  const LRegistryCipher* cipher = GetRegistryCipher();
  if (!cipher) return;
  char16_t path[kMaxPath];
  GetSettingsKeyPath(kSection, path);
  if (EncryptRegistryValue(cipher, path, secret.twin, text) && SettingExists(kSection, secret.name)) {
    // A clear value beside the enciphered one would outlive it.
    char16_t check[kMaxPath];
    // The twin is read back first, so the clear value is not deleted while it may be the only
    // readable copy.
    if (DecryptRegistryValue(cipher, path, secret.twin, check)) DeleteSetting(kSection, secret.name);
  }
}

}  // namespace

void LoadFlickrAccount(LExportDialogRecord* record) {
  if (!ReadSettingString(kSection, u"Flickr_UserID", u"", record->Flickr_UserID)) record->Flickr_UserID[0] = 0;
  LoadSecret(kToken, record->Flickr_AuthToken);
  LoadSecret(kTokenSecret, record->Flickr_AuthTokenSecret);
}

void SaveFlickrAccount(const LExportDialogRecord& record) {
  WriteSettingString(kSection, u"Flickr_UserID", record.Flickr_UserID);
  SaveSecret(kToken, record.Flickr_AuthToken);
  SaveSecret(kTokenSecret, record.Flickr_AuthTokenSecret);
}

bool ReadYouTubeAccessToken(LStringW* token) {
  token->Clear();
  if (!ReadProtectedSettingAlloc(u"YouTubeAuthCache", u"AccessToken", token)) return false;
  // Exactly 2048 characters pass; a longer token is dropped whole rather than cut, and the caller
  // gets an empty string.
  if (token->length > 2048) {
    token->Clear();
    return false;
  }
  return true;
}
