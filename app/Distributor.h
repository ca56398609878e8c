// The distributor the installer records machine-wide ("Name", "Contact" and
// "URL" of "Software\QVX Software\Roduvido\Distributor"): shown on the
// splash and in the Help menu.
#pragma once

// Each into an array of 260: the value (at most 259 characters), or the
// default when the key or the value is missing or longer.
void ReadDistributorName(char16_t* out, const char16_t* defaultText);
// Default: the product's web address.
void ReadDistributorContact(char16_t* out);
// Default: the product's home page.
void ReadDistributorUrl(char16_t* out);
