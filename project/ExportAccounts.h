// The user's upload accounts beside the export dialog record: the Flickr
// account, kept in the user's settings with its two secrets enciphered only.
#pragma once

struct LExportDialogRecord;

// Reads "Flickr_UserID" and the two secrets of "ExportDialog". A secret
// still stored in the clear (as earlier versions kept it) is enciphered
// once and its clear value deleted.
void LoadFlickrAccount(LExportDialogRecord* record);
// Writes the three values; the secrets only enciphered (never in the clear,
// so nothing is written when no cipher can be had).
void SaveFlickrAccount(const LExportDialogRecord& record);
