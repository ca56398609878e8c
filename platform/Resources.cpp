/*
 * Keeps byte blocks in one process-wide map under a mutex, which each function here holds while it
 * touches the map.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct LResourceStore {
  std::mutex lock;
  std::map<std::pair<uint16_t, int32_t>, std::vector<uint8_t>> blocks;
};

LResourceStore& Store() {
  // Built on first use, so even a static initialiser can add resources.
  static LResourceStore store;
  return store;
}

}  // namespace

bool PlatformAddResource(uint16_t type, int32_t id, std::vector<uint8_t> bytes) {
  LResourceStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.blocks.emplace(std::make_pair(type, id), std::move(bytes)).second;
}

bool PlatformFindResource(uint16_t type, int32_t id, const uint8_t** data, size_t* size) {
  LResourceStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  auto found = s.blocks.find({type, id});
  if (found == s.blocks.end()) return false;
  // The pointer is used after the lock is gone; that works because map nodes stay put and nothing
  // here erases or rewrites one.
  if (data) *data = found->second.data();
  if (size) *size = found->second.size();
  return true;
}

std::vector<int32_t> PlatformResourceIds(uint16_t type) {
  LResourceStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<int32_t> ids;
  // Keys sort by type, then id: from (2,7), (4,1), (4,3), type 4 yields 1, 3.
  for (const auto& [key, bytes] : s.blocks) {
    if (key.first == type) ids.push_back(key.second);
  }
  return ids;
}
