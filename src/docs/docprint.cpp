/*
 * Turns the INI file's [Docs] settings into a character box, a font and a horizontal scale, then
 * lays lines down pages and paints them. ReadDocFont picks the width by the file's type letter.
 * PrintDocLines builds the font, measures the line height and takes each line's page and top from
 * PlaceDocLines before drawing.
 */
#include "docprint.h"

#include "platform/inifile.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

// An A4 landscape sheet in tenths of a millimetre.
constexpr int kSheetWidth = 2970;
constexpr int kSheetHeight = 2100;
constexpr int kLeftMargin = 50;
// Size of the measuring font for a box given by its cell height.
constexpr int kReferenceSize = 100;

} // namespace

int DocCharWidth(const QString& fileName, int widthF, int widthN, int widthP)
{
    // Either slash counts as a separator. A name that ends in a separator has no letter after it
    // and gives 0.
    const qsizetype sep = qMax(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    if (sep < 0 || sep + 1 >= fileName.size())
        return 0;
    switch (fileName.at(sep + 1).toUpper().unicode()) {
    case 'F': return widthF;
    case 'N': return widthN;
    case 'P': return widthP;
    default: return 0;
    }
}

TDocFont ReadDocFont(const QString& fileName)
{
    TIniFile ini(IniPath);
    const int widthF = inikeys::Read(ini, inikeys::DocsWidthF);
    const int widthN = inikeys::Read(ini, inikeys::DocsWidthN);
    const int widthP = inikeys::Read(ini, inikeys::DocsWidthP);
    // The settings come from the buyer or the supplier and may be anything:
    // no character is taller than the sheet nor wider than it.
    TDocFont box;
    // Clamping keeps the sign, which MakeDocFont reads as a character height or a cell height.
    box.height = qBound(-kSheetHeight, inikeys::Read(ini, inikeys::DocsHeight), kSheetHeight);
    box.width = qBound(-kSheetWidth, DocCharWidth(fileName, widthF, widthN, widthP), kSheetWidth);
    return box;
}

QFont MakeDocFont(const TDocFont& box, double* widthScale)
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New Cyr"), QStringLiteral("Courier New"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // A negative height is used directly as its magnitude, and height 0 falls back to 33.
    int size = std::abs(box.height);
    if (box.height == 0) {
        size = 33;
    } else if (box.height > 0) {
        // A cell height: the character height that gives that cell.
        font.setPixelSize(kReferenceSize);
        // The cell height is measured at size 100 and scaled linearly. For a box cell of 50 and a
        // measured cell of 115, the size is round(50*100/115) = 43.
        const double cell = QFontMetricsF(font).height();
        size = cell > 0 ? qMax(1, int(std::lround(box.height * kReferenceSize / cell))) : box.height;
    }
    font.setPixelSize(size);
    if (widthScale) {
        // The scale stretches the natural width of 'x' to |box.width|: a width of 20 over a
        // natural 15 gives about 1.33. Width 0, or a zero natural width, keeps 1.0.
        const double natural = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
        *widthScale = box.width != 0 && natural > 0 ? std::abs(box.width) / natural : 1.0;
    }
    return font;
}

int DocLineHeight(const QFont& font)
{
    return int(std::lround(QFontMetricsF(font).size(Qt::TextSingleLine, QStringLiteral("Hi there!")).height()));
}

QList<TLinePlace> PlaceDocLines(int lineCount, int lineHeight, int printableHeightMm)
{
    QList<TLinePlace> places;
    places.reserve(lineCount);
    int page = 0;
    int n = 0;
    for (int i = 0; i < lineCount; ++i) {
        // Heights are in tenths of a millimetre, hence 10 × mm. With lineHeight 40 and 190 mm
        // printable, 47 lines fit (47*40 = 1880 ≤ 1900). The 48th line starts page 1 at y 0.
        if ((n + 1) * lineHeight > 10 * printableHeightMm) {
            ++page;
            n = 0;
        }
        places.append({page, n * lineHeight});
        ++n;
    }
    return places;
}

int PrintDocLines(QPrinter& printer, const QStringList& lines, const TDocFont& box)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // Isotropic mapping of the sheet onto the device: one unit is 0.1 mm.
    const int viewportX = int(kSheetWidth / 10.0 * printer.width() / qMax(1, printer.widthMM()));
    const int viewportY = int(kSheetHeight / 10.0 * printer.height() / qMax(1, printer.heightMM()));
    const double scale = qMin(double(viewportX) / kSheetWidth, double(viewportY) / kSheetHeight);
    double widthScale = 1.0;
    const QFont font = MakeDocFont(box, &widthScale);
    const double ascent = QFontMetricsF(font).ascent();
    const int lineHeight = DocLineHeight(font);
    // Applied at the start and after each newPage, so every page begins with the same transform,
    // font and pen.
    auto setUpPage = [&] {
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.setPen(Qt::black);
    };
    setUpPage();
    const QList<TLinePlace> places = PlaceDocLines(int(lines.size()), lineHeight, printer.heightMM());
    int page = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (places[i].page != page) {
            printer.newPage();
            page = places[i].page;
            setUpPage();
        }
        painter.save();
        // The baseline is the line's top plus the ascent. The width scale is applied inside
        // save/restore so that it stretches only this line's text, not the margin or later lines.
        painter.translate(kLeftMargin, places[i].y + ascent);
        painter.scale(widthScale, 1.0);
        painter.drawText(QPointF(0, 0), lines[i]);
        painter.restore();
    }
    painter.end();
    // page holds the index of the last page, so the count is one more; with no lines it is still
    // 1.
    return page + 1;
}
