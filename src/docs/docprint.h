#pragma once
// Printing of the supplier's text documents: an A4 landscape page in tenths
// of a millimetre, lines in a fixed-pitch font whose character box depends on
// the document's type letter (F invoice, N waybill, P price agreement).

#include <QList>
#include <QString>
#include <QStringList>

class QFont;
class QPrinter;

// The character box of a document, in tenths of a millimetre. A negative
// height is the height of the characters, a positive one that of the
// character cell; width 0 is the font's own width for that height.
struct TDocFont {
    int width = 0;
    int height = -33;
};

// The character width of a document: widthF, widthN or widthP by the first
// letter of the file name after the path's last separator (either letter
// case); 0 for any other letter or a name without a path.
int DocCharWidth(const QString& fileName, int widthF, int widthN, int widthP);

// The character box of a document from [Docs] WidthF, WidthN, WidthP and
// Height of the INI file.
TDocFont ReadDocFont(const QString& fileName);

// The printing font of a character box, sized in tenths of a millimetre, and
// the horizontal scale that gives its characters the box's width.
QFont MakeDocFont(const TDocFont& box, double* widthScale = nullptr);

// The height of a printed line in that font: the height of "Hi there!".
int DocLineHeight(const QFont& font);

// Where a line goes: its page (from 0) and its top on the page.
struct TLinePlace {
    int page = 0;
    int y = 0;
};

// Places lines of a given height down pages whose printable height is given
// in millimetres: a line goes to a new page when it would end below
// 10 × that height.
QList<TLinePlace> PlaceDocLines(int lineCount, int lineHeight, int printableHeightMm);

// Prints the lines on a chosen printer, 50 units from the left edge of the
// printable area; long lines are not wrapped. Returns the pages printed
// (0 when the printer could not start the job).
int PrintDocLines(QPrinter& printer, const QStringList& lines, const TDocFont& box);
