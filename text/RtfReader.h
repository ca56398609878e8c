// The RTF reader: RTF text into a rich text document.
#pragma once

class LRichText;

// Appends what the RTF text holds (text, fonts, sizes, colours, bold,
// italic, underline, PNG and JPEG pictures) to the document. False when the
// input is malformed (a backslash at the end, a control word of 30 letters
// or more, a bad hex escape, a "}" without its group, groups nested deeper
// than kMaxRtfGroupDepth); what was read up to there stays.
bool ReadRtfDocument(const char* rtf, LRichText* document);

inline constexpr int kMaxRtfGroupDepth = 1000;
// Font and colour table indexes read from RTF stop here.
inline constexpr int kMaxRtfTableIndex = 32767;
