// Registers the RTF reader, writer and picture encoder as the rich text
// codec of the project model.
#pragma once

void RegisterRichTextCodec();
