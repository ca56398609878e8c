// LTagSet: the metadata of a project or a media file. Upper-case keys map to
// text values; "IMAGE" names the set's own copy of the cover picture; the
// chapter markers travel as numbered "marker_" keys in the same map.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"

class LStringW;

// One chapter marker, as added to and looked up in a set.
struct LMarker {
  int32_t id = 0;
  char16_t name[260] = {};
  int64_t position = 0;
  int64_t endPosition = 0;
  uint32_t positionType = 0;  // 0: milliseconds
  uint32_t sampleRate = 0;
};

class LTagSet {
 public:
  LTagSet() = default;
  // A copy with its own cover file (Assign).
  LTagSet(const LTagSet& other);
  LTagSet& operator=(const LTagSet& other);
  // Deletes the cover folder with everything in it.
  virtual ~LTagSet();

  // Positions of other types would be brought to one scale here; milliseconds
  // are the only type written, so the position comes back unchanged.
  virtual int64_t NormalizeMarkerPosition(int64_t position, uint32_t positionType) const;

  // At most 259 characters into an array of 260; the length, 0 when absent.
  uint64_t GetValue(const char16_t* key, char16_t* out) const;
  void GetValueString(const char16_t* key, LStringW* out) const;
  // The value text, "" for a key without value, null when absent.
  const char16_t* FindValue(const char16_t* key) const;
  void SetValue(const char16_t* key, const char16_t* text);
  void Remove(const char16_t* key);
  // Sets "<prefix>/<key>".
  void SetPrefixed(const char16_t* key, const char16_t* value, const char16_t* prefix);

  // Copies the picture into the set's cover folder and points "IMAGE" at the
  // copy. Only a file IsAcceptableCoverPicture takes (a small JPEG or PNG)
  // is copied; anything else, or a failed copy, returns false and leaves the
  // set as it was.
  bool SetCoverImage(const char16_t* path);

  int64_t GetMarkerCount() const { return GetInt(u"marker_count"); }
  int64_t GetMarkerPosType() const { return GetInt(u"marker_postype"); }
  int64_t GetMarkerSampleRate() const { return GetInt(u"marker_samplerate"); }
  // A per-marker integer: format is one of "marker_%u_id", "marker_%u_pos",
  // "marker_%u_posend", "marker_%u_postype".
  int64_t GetMarkerValue(uint32_t index, const char16_t* format) const;
  void SetMarkerValue(uint32_t index, const char16_t* format, int64_t value);
  void SetMarkerName(uint32_t index, const char16_t* name);
  // At most 259 characters of "marker_%u_name" into an array of 260.
  void GetMarkerName(uint32_t index, char16_t* out) const;

  // Appends the marker unless its sample rate does not fit the set or an
  // equal marker (same name, same position) is there already.
  void AddMarker(const LMarker& marker);
  // The index of the marker with the same name and position, or -1.
  int FindMarker(const LMarker& marker) const;
  // The smallest id from 1 up that no marker uses.
  uint32_t NextMarkerId() const;

  // this := a merged with b: b's non-empty values win, the cover is copied
  // into this set's own folder, and the markers are b's when b has any,
  // else a's, renumbered from 0.
  void Merge(const LTagSet& a, const LTagSet& b);
  // this := a copy of source with its own cover file.
  void Assign(const LTagSet& source);
  // this := the default tags of the settings ("FileProperties\Default").
  void LoadDefaults();

  // Adds the tags of a media file, chosen by its extension (a DVD title
  // path reads its chapters instead, clearing the set first); false when
  // the file is missing or its format has no reader.
  bool ReadFromFile(const char16_t* path);

  // Frees every entry and deletes the cover folder.
  void Clear();

  const LStringMap& Map() const { return map; }
  const char16_t* CoverFolder() const { return coverFolder; }

 private:
  int64_t GetInt(const char16_t* key) const;
  void SetInt(const char16_t* key, int64_t value);
  // Copies every entry of source (values as they are).
  void CopyEntries(const LStringMap& source);

  LStringMap map;
  char16_t coverFolder[260] = {};
};
