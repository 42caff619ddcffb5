/*
 * Exports the price-list text file into the open workbook. Export reads the [Column] layout and
 * the pricing settings from the INI file. It then makes a counting pass with ReadHeader, which
 * also takes the dollar rate, and writes the header cells. Finally it reads the file again to
 * build one row per ware and writes the whole table in a single assignment. ReadHeader must run
 * before the table pass, because it rewinds the file and sets the rate that PricedWare uses.
 */
#include "docs/prcexcel.h"
#include "settings/inikeys.h"

#include "orders/ware.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStatusBar>

namespace {

// Lines are read with room for 511 characters and the header through a
// 40-byte work area.
constexpr int kLineBuffer = 512;
// Used as a length in mid(1, …), so the header keeps at most 39 characters after its "!".
constexpr int kHeaderRoom = 39;
// Sheet columns A to R, each showing a ware field or the running number.
constexpr int kMapColumns = 18;
// A map entry of 0 shows the ware's 1-based running number instead of a field.
constexpr int kRunningNumber = 0;

// A line that starts with character 1 or 0 ends the list in both passes, while an empty line does
// not.
bool endsList(const QString& line)
{
    return !line.isEmpty() && (line[0] == QChar(1) || line[0] == QChar(0));
}

// Header, "." and "?" lines are skipped in both passes, so they are neither counted nor exported.
bool notWare(const QString& line)
{
    return !line.isEmpty() && (line[0] == u'!' || line[0] == u'.' || line[0] == u'?');
}

// The text that key "n" of [Column] shows for a ware.
QString fieldText(const TWare& ware, int key, int typePrice)
{
    // Key 11 is the price, chosen by TypePrice: 1 gives PrcOtsr, 2 gives BasePrc and any other
    // value gives PrcFact. Every other key n shows ware field n - 1, so key 1 shows field 0.
    if (key == 11) {
        switch (typePrice) {
        case 1:
            return ware.PrcOtsr();
        case 2:
            return ware.BasePrc();
        default:
            return ware.PrcFact();
        }
    }
    return ware.Text(TWare::Field(key - 1));
}

} // namespace

TPrcExcel::TPrcExcel(QStatusBar* statusBar, TTeller& teller, const QString& iniPath)
    : TPZExcel(statusBar, teller), FIniPath(iniPath)
{
}

TPrcExcel::~TPrcExcel() = default;

int TPrcExcel::ReadHeader(QString& header)
{
    int count = 0;
    QString line;
    FFile->Reader.Rewind();
    // The pass ends when ReadPiece fails or an end-of-list line comes, and the last "!" line met
    // sets the header.
    while (FFile->Reader.ReadPiece(line, kLineBuffer) && !endsList(line)) {
        if (line.startsWith(u'!')) {
            header = line.mid(1, kHeaderRoom);
            // Without a final ";" the rate would keep the line end and carry
            // it into its cell.
            if (header.endsWith(u'\n'))
                header.chop(1);
            // The rate's cell shows the field cut of its blanks.
            QString work = header, date;
            // The header reads date;rate;…, so the first cut drops the date and the second cut
            // leaves the rate in FDollarText.
            CutField(date, work);
            CutField(FDollarText, work);
            TakeHeader(header);
        } else if (!notWare(line)) {
            ++count;
        }
    }
    FFile->Reader.Rewind();
    return count;
}

void TPrcExcel::Export()
{
    if (FFileError || !FFile)
        return;

    TIniFile ini(FIniPath);
    const int num1 = inikeys::Read(ini, inikeys::ColumnNum1);
    int map[kMapColumns];
    // Every column defaults to entry 1, so a column that no key names shows ware field 0.
    std::fill(std::begin(map), std::end(map), 1);
    int columns = 0;
    // columns counts every non-empty key, whatever its letter, and the table is later written from
    // column A over that many columns. Only a letter from A to Q sets that column's entry.
    auto place = [&](const QString& letter, int entry) {
        if (letter.isEmpty())
            return;
        ++columns;
        const char16_t c = letter[0].unicode();
        if (c >= u'A' && c <= u'Q')
            map[c - u'A'] = entry;
    };
    for (int n = 1; n <= 17; ++n)
        place(inikeys::Read(ini, inikeys::ColumnNumbered, n), n);
    // The running number is placed last, so it replaces a numbered key that names the same letter.
    place(inikeys::Read(ini, inikeys::ColumnNumPP), kRunningNumber);
    const QString dateCell = inikeys::Read(ini, inikeys::ColumnDate);
    const QString emailCell = inikeys::Read(ini, inikeys::ColumnEmail);
    const QString dollarCell = inikeys::Read(ini, inikeys::ColumnDollar);
    const QString prcColumn = inikeys::Read(ini, inikeys::ColumnPrc);
    const QString beforeColumn = inikeys::Read(ini, inikeys::ColumnBefore);
    const int typePrice = inikeys::Read(ini, inikeys::ColumnTypePrice);

    ReadListPricing(FIniPath);
    const QString email = inikeys::Read(ini, inikeys::LetterEmail1);

    QString header;
    const int wares = ReadHeader(header);

    if (!dateCell.isEmpty()) {
        SelectRange(dateCell);
        // The date cell gets the header up to its first ";", or empty text when there is none.
        const qsizetype semicolon = header.indexOf(u';');
        SetText(semicolon < 0 ? QString() : header.left(semicolon));
    }
    if (!emailCell.isEmpty()) {
        SelectRange(emailCell);
        SetText(email);
    }
    if (!dollarCell.isEmpty()) {
        SelectRange(dollarCell);
        SetText(FDollarText);
    }
    // Nothing more to write for a list without wares or a layout without columns.
    if (wares == 0 || columns == 0)
        return;
    // These columns are formatted as text before any value arrives, so the prices stay exactly as
    // written. For example, num1 5 with 3 wares formats rows 5 to 7.
    for (const QString& textColumn : {prcColumn, beforeColumn})
        if (!textColumn.isEmpty()) {
            const QChar c = textColumn[0];
            SelectRange(QStringLiteral("%1%2:%3%4").arg(c).arg(num1).arg(c).arg(num1 + wares - 1));
            SetNumberFormat(QStringLiteral("@"));
        }

    QList<QStringList> table;
    table.reserve(wares);
    QElapsedTimer shown;
    shown.start();
    QString line;
    // Stopping at the counted number keeps the table to the rows that the counting pass found.
    while (table.size() < wares && FFile->Reader.ReadPiece(line, kLineBuffer) && !endsList(line)) {
        if (notWare(line))
            continue;
        if (line.endsWith(u'\n'))
            line.chop(1);
        const int n = int(table.size()) + 1;
        const TWare ware = PricedWare(line);
        QStringList row;
        row.reserve(columns);
        for (int j = 0; j < columns; ++j) {
            // Columns beyond R have no map entry and show entry 1.
            const int entry = j < kMapColumns ? map[j] : 1;
            row.append(entry == kRunningNumber ? QString::asprintf("%d", n) : fieldText(ware, entry, typePrice));
        }
        table.append(row);
        if (FStatusBar) {
            FStatusBar->showMessage(QStringLiteral("Обработано записей : %1").arg(n));
            // The count is drawn at once, though not more often than the eye can follow.
            if (shown.elapsed() >= 100 || n == wares) {
                FStatusBar->repaint();
                shown.restart();
            }
        }
    }

    // The last column letter is '@' + columns, so 3 columns end at C, and with num1 5 and 3 rows
    // the block is A5:C7.
    const QString block = QStringLiteral("A%1:%2%3")
                              .arg(num1)
                              .arg(QChar(u'@' + columns))
                              .arg(num1 + int(table.size()) - 1);
    SelectRange(block);
    SetValue(table);
    // The borders go on the block that was just written, because SelectRange left it as the
    // current range.
    SetBorders(calc::border::Continuous, calc::border::Thin);
}
