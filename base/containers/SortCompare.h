// Sort comparators of the layout code (qsort style) over records that begin
// with their key; equal keys compare as "less", as the callers expect.
#pragma once

int CompareAscending32(const void* a, const void* b);  // a leading int32_t key
int CompareAscending64(const void* a, const void* b);  // a leading int64_t key
