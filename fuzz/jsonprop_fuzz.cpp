// Feeds arbitrary bytes to the property-tree parser and looks up a path:
// the first line of the input is the path, the rest the JSON text.
#include <cstdint>
#include <string>

#include "base/formats/JsonPropertyParser.h"
#include "base/text/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t lineEnd = input.find('\n');
  std::string path = lineEnd == std::string::npos ? "access_token" : input.substr(0, lineEnd);
  std::string json = lineEnd == std::string::npos ? input : input.substr(lineEnd + 1);
  LJsonPropContext context;
  context.cursor = json.c_str();
  LJsonPropObject root;
  ParseJsonPropObject(&context, &root);
  char bytes[260];
  LFixedStringA target(bytes, sizeof bytes);
  root.FindPathA(path.c_str(), &target);
  LStringA whole;
  root.FindPathString(path.c_str(), &whole);
  std::u16string widePath(path.begin(), path.end());
  char16_t text[260];
  root.GetPathTextW(widePath.c_str(), text);
  LStringW wide;
  root.GetPathStringW(widePath.c_str(), &wide);
  return 0;
}
