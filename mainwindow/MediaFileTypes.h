// What kind of file a path names, told by its extension (the tag test also
// looks at the file): audio, importable media, subtitles, projects, and
// shortcuts, which are resolved to their target.
#pragma once

// The extension with its dot after the last '/' or '\', at most 259
// characters, into an array of 260; empty when there is none.
void GetPathExtension(const char16_t* path, char16_t* out);

bool IsTagWritableExtension(const char16_t* extension);
// The file exists, can be written and has a tag-writable extension.
bool CanWriteMediaTags(const char16_t* path);
bool HasAudioFileExtension(const char16_t* path);
bool IsImportableExtension(const char16_t* path);
bool HasSubtitleFileExtension(const char16_t* path);
bool HasProjectFileExtension(const char16_t* path);

// A ".lnk" shortcut (a symbolic link, or a desktop entry of type Link with a
// file URL) becomes its target's path in the buffer of 260; a target that
// does not exist gives the empty text. Other paths stay as they are.
void ResolveShortcutInPlace(char16_t* path);
