// Dropped files as they travel: a text/uri-list (UTF-8, one file:// URI a
// line, CRLF ends) read into local paths and written from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The local paths of a text/uri-list: file:// URIs with an empty or
// "localhost" host only, percent-decoded; comments, other schemes, paths
// with a NUL and paths longer than the system's limit are dropped; sorted by
// code point with ASCII letters folded (stable).
std::vector<std::u16string> FilesFromUriList(const uint8_t* data, size_t size);
// The text/uri-list of the paths (the form CF_HDROP travels in).
std::string UriListFromFiles(const std::vector<std::u16string>& paths);
