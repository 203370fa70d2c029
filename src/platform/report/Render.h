#pragma once
// Painting prepared pages: on any paged device (a PDF writer, a printer),
// into an image for the preview, and to a PDF file with its fonts embedded.

#include "Prepared.h"

#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace vesk::report {

// Paints one page with the painter's origin at the page's top-left corner,
// at `dotsPerMm` device pixels per millimetre.
void paintPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);

// Paints pages `from` to `to` (from 1; 0 for the last) on a paged device
// that has not been painted on, one device page each, giving each page its
// paper and orientation. Throws ReportError when the device refuses.
void renderTo(const PreparedReport& report, QPagedPaintDevice& device, int from = 1, int to = 0);

// Writes the whole report as a PDF file (replacing it only once it is
// complete); throws ReportError when it cannot be written.
void writePdf(const PreparedReport& report, const QString& fileName);

// One page as an image at a resolution (dots per inch), white background.
QImage renderPage(const PreparedReport& report, int index, double dpi);

} // namespace vesk::report
