// Text values under any key of either key tree: the layer below the settings
// store, also called directly for keys outside the settings sections.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "platform/KeyStore.h"

// Key paths and names are wide; they go to the key store as UTF-8. Whatever
// a value holds is read as text: a 32-bit number value reads as the UTF-16
// text of its four bytes, up to the first NUL.

// Creates the key (and its parents) and sets the text; true when the key
// could be created or opened (the store's result in *status when given).
bool WriteRegistryString(LKeyRoot root, const char16_t* keyPath, const char16_t* name, const char16_t* text,
                         int32_t* status = nullptr);
// Into an array of 260: the text when it has at most 259 characters, else
// (missing, too long or unreadable) a copy of the default and false.
bool ReadRegistryString(LKeyRoot root, const char16_t* keyPath, const char16_t* name,
                        const char16_t* defaultText, char16_t* target);
// The whole text of any length; the default and false when missing. An
// existing empty value reads as the empty text, true.
bool ReadRegistryStringAlloc(LKeyRoot root, const char16_t* keyPath, const char16_t* name,
                             const char16_t* defaultText, LStringW* target);
// True when the value exists, however long.
bool RegistryValueExists(LKeyRoot root, const char16_t* keyPath, const char16_t* name);
// Deletes the value; when it is absent, deletes its protected twin
// "_<name>" instead. 0, or kKeyStoreNotFound when the key does not exist.
int32_t DeleteRegistryValueAndCompanion(LKeyRoot root, const char16_t* keyPath, const char16_t* name);
// Appends " <device>" to the first name of the "Devices" list of the current
// user's key (the caller writes the first name itself).
void AppendDeviceToList(const char16_t* keyPath, const char16_t* device);

// "_<name>" cut at 259 characters, into an array of 260.
void FormatCompanionName(const char16_t* name, char16_t* companion);
