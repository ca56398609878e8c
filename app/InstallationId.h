// The installation's identity as the maker's queries carry it: the
// installation identifier and the referral data the installer kept (both
// in section "Software").
#pragma once

// Into an array of 260: "IID" of "Software"; when missing, a new random
// identifier is made and stored first.
void GetInstallationId(char16_t* out);
// "RefData" of "Software" into target; true when it is not empty.
bool ReadRefData(char16_t* target);  // an array of 260
