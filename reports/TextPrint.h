#pragma once

#include <QFont>
#include <QStringList>

class QPrinter;

namespace tavix {

// The line-by-line text stream on a printer: lines go down the page in `font`, and a new
// page starts when the next line does not fit. Returns false when the job could not start.
bool PrintTextLines(QPrinter& printer, const QStringList& lines, const QFont& font);

}  // namespace tavix
