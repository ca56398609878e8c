// The settings key store that stands where the registry stood: a tree of keys
// named by backslash-separated paths, each holding text and 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

// The two trees. The current user's lives under $XDG_CONFIG_HOME (default
// ~/.config) in "roduvido/keys"; the machine's is read from /etc/roduvido/keys
// and is read-only unless the process may write there.
enum LKeyRoot : int {
  kKeyRootCurrentUser = 0,
  kKeyRootLocalMachine = 1,
};

// Value types, numbered as the registry numbers its text and 32-bit types.
enum LKeyValueType : int {
  kKeyValueText = 1,
  kKeyValueNumber = 4,
};

// What every call of the store returns; the names are in scope unqualified.
enum class [[nodiscard]] LKeyStoreResult : int {
  kKeyStoreOk = 0,
  kKeyStoreNotFound = 1,   // the key or the value does not exist
  kKeyStoreWrongType = 2,  // the value exists with the other type
  kKeyStoreDenied = 3,     // the tree may not be written by this process
  kKeyStoreFailed = 4,     // input/output or allocation failure, or a path too long
};
using enum LKeyStoreResult;

// Key paths and value names are UTF-8; '\' separates the keys of a path and
// empty parts are skipped. Key and value names match without regard to ASCII
// case, as registry names do; a null or empty value name is the key's default
// value. Every call opens and closes what it touches: nothing is cached.

// Copies the text value into buffer (cut at a character boundary to fit
// capacity - 1 bytes, always terminated when capacity > 0) and stores its full
// byte length in *length when length is not null.
LKeyStoreResult KeyStoreReadText(LKeyRoot root, const char* keyPath, const char* valueName, char* buffer,
                     size_t capacity, size_t* length);
LKeyStoreResult KeyStoreReadNumber(LKeyRoot root, const char* keyPath, const char* valueName, uint32_t* value);

// Writes create the key and its parents when missing. A write replaces a
// value of the other type. Concurrent writers, in this or other processes,
// never lose each other's values.
LKeyStoreResult KeyStoreWriteText(LKeyRoot root, const char* keyPath, const char* valueName, const char* text);
LKeyStoreResult KeyStoreWriteNumber(LKeyRoot root, const char* keyPath, const char* valueName, uint32_t value);
LKeyStoreResult KeyStoreDeleteValue(LKeyRoot root, const char* keyPath, const char* valueName);

LKeyStoreResult KeyStoreCreateKey(LKeyRoot root, const char* keyPath);
bool KeyStoreKeyExists(LKeyRoot root, const char* keyPath);
// Removes the key with its values and all its subkeys.
LKeyStoreResult KeyStoreDeleteKey(LKeyRoot root, const char* keyPath);

// Enumeration, in file order for values and name order for subkeys. The
// texts passed to a visitor are valid during the call only.
using LKeyValueVisitor = void (*)(void* context, const char* name, int type, const char* text,
                                  size_t textLength, uint32_t number);
using LKeyNameVisitor = void (*)(void* context, const char* name);
LKeyStoreResult KeyStoreListValues(LKeyRoot root, const char* keyPath, LKeyValueVisitor visitor, void* context);
LKeyStoreResult KeyStoreListSubkeys(LKeyRoot root, const char* keyPath, LKeyNameVisitor visitor, void* context);

// A damaged key file is reported here, then set aside under setAsidePath
// (null when the tree is read-only and the file stays); the values that
// could still be read stay in the store. The default handler writes one line
// to standard error; the application registers its own. Null restores it.
using LKeyStoreDamageHandler = void (*)(const char* damagedPath, const char* setAsidePath);
void SetKeyStoreDamageHandler(LKeyStoreDamageHandler handler);

// The folder holding a tree, with no trailing '/'; false when it does not fit.
bool KeyStoreRootFolder(LKeyRoot root, char* buffer, size_t capacity);
// Test seam: puts a tree in another folder (null restores the default).
void SetKeyStoreFolderForTesting(LKeyRoot root, const char* folder);
