// The play icons of the stock library tiles: decoded from their PNG
// resources on first use and then shared for the rest of the run (the
// user-interface thread asks for them while tiles paint).
#pragma once

struct LImageBuffer;

// The 30 x 30 ring with a play triangle; invalid while its resource is
// missing or does not decode (the next call tries again). Never freed by
// the caller.
LImageBuffer* GetStockTilePlayIcon();
// The 64 x 64 white play triangle, likewise.
LImageBuffer* GetStockTilePlayOverlay();
