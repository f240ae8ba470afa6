#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"
#include "reports/PageLayout.h"

class QPagedPaintDevice;

namespace tavix {

class TDrawingSurface;

// Page metrics of `printer` for `surface`: the height of "A" in the surface canvas's font
// on the printer and on the screen, and the printer's printable page in printer pixels.
TPageMetrics PrinterPageMetrics(const TDrawingSurface& surface, QPagedPaintDevice& printer);

// Prints the given pages (column, row from 0), each the part of the surface that falls on
// it at the printer's scale. Pages outside the surface's page grid are skipped. Returns
// false when the printer did not start the job.
bool PrintDiagramPages(TDrawingSurface& surface, QPagedPaintDevice& printer, const std::vector<TPage>& pages);

// What Print does, with a PDF file for the printer: the diagram's pages on `pageSize`
// paper ("A4" or "Letter"), every page when `pages` is empty, else those pages. The file
// is written whole (WriteOutputFile): on failure it is as it was. The value is the number
// of pages written (0 on failure); a failure's text names the file or the page.
TResultOf<int> PrintDiagramToPdf(TDrawingSurface& surface, const std::string& path,
                                 const std::string& pageSize, const std::vector<TPage>& pages);

}  // namespace tavix
