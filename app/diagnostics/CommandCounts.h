// The command counts carried from run to run: the table of base/editing/CommandUse.h
// saved in "RoduvidoCounts.txt" in the program's private temporary folder
// (a little-endian count n and n pairs {command id, count}, no text despite
// the name), and the usage sample drawn from it for usage reports.
#pragma once

#include "base/text/Strings.h"

// The file's path into an array of 260; false when no temporary folder.
bool GetCommandCountsPath(char16_t* out);
// Reads the file over the table: at most its first 256 pairs go over the
// first pairs of the table, whose length grows to their number when shorter.
// Waits up to 1000 ms while another handle of ours holds the file; a
// missing or unreadable file leaves the table as it is.
void LoadCommandCounts();
// Replaces the file with the table's length and pairs.
void SaveCommandCounts();
void DeleteCommandCounts();

// Appends "&usage=%04X%02X" of one used command picked at random (its id's
// low 16 bits and its count, at most 255) to target; nothing when no
// command has been counted.
void FormatUsageSample(LFixedStringW* target);
