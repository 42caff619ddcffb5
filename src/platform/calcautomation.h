#pragma once
// Spreadsheet automation: LibreOffice Calc driven over a UNO connection.
//
// The program attaches to an office that listens on its connection (a local
// pipe), or starts one (the office program with an argument list, invisible,
// in Russian unless its user chose another language) and connects to it. Workbooks are opened from files or made new, filled
// cell by cell or block by block, and saved in the format that the output
// file's extension names.
//
// The handles are cheap to copy; a null handle stands for an object that
// could not be had. Every operation answers whether it worked and never
// throws; LastError() tells why the last one failed. Addresses are in the A1
// notation: a cell ("B5", "$B$5"), a block ("A14:Q213"), whole rows ("$7:$7",
// "7:9") or whole columns ("K:K"). Row and column numbers count from 1.
//
// When the program is built without the UNO SDK no office can be reached:
// Application::Connect answers a null handle.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace calc {

// How the office is reached and started. Process-wide; tests point it at an
// office of their own.
struct OfficeOptions {
    // The office program; empty: "soffice" beside the UNO libraries the
    // program was built with, else on PATH.
    QString program;
    // The pipe the office accepts connections on; empty: one per user.
    QString pipeName;
    // The office's user profile as a file URL (-env:UserInstallation);
    // empty: the user's own profile.
    QString profileUrl;
    // Started without any window at all: always, never, or when there is no
    // display to show one on (no DISPLAY / WAYLAND_DISPLAY, or the offscreen
    // Qt platform).
    enum class Headless { Auto, Always, Never } headless = Headless::Auto;
    // How long a started office may take until it accepts the connection.
    int startTimeoutMs = 60000;
};
OfficeOptions& Options();

// Whether this build can talk to an office at all.
bool BridgeBuiltIn();
// Why the last operation on this thread failed.
QString LastError();
// The process id of the office that Connect started last in this process
// (0 when none was started).
qint64 StartedOfficePid();

// ---- addresses ---------------------------------------------------------------

// A rectangle of cells, 1-based and inclusive. Whole rows and whole columns
// are marked as such; their other extent is filled in against the sheet.
struct Area {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool wholeRows = false;
    bool wholeColumns = false;
    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
};
// Parses an A1 address; nothing when it is not one.
std::optional<Area> ParseAddress(const QString& address);
// The column letters of column 1.. ("A", "Z", "AA").
QString ColumnName(int column);
// The absolute address of a rectangle: "$C$5", "$C$5:$E$5", "$5:$5", "$K:$K".
QString FormatAddress(const Area& area);

// Border constants as spreadsheet automation knows them.
namespace border {
inline constexpr int Continuous = 1, Dash = -4115, Dot = -4118, Double = -4119, DashDot = 4, DashDotDot = 5,
                     None = -4142;
inline constexpr int Hairline = 1, Thin = 2, Medium = -4138, Thick = 4;
} // namespace border

class Workbook;
class Workbooks;
class Sheet;
class Sheets;
class Range;

namespace detail {
void SetLastError(const QString& text);
struct AppData;
struct BookData;
struct SheetData;
struct RangeData;
} // namespace detail

// The office as an application.
class Application {
public:
    Application() = default;
    // Attaches to the office on the connection of Options(); when none
    // answers there, starts one and connects to it. Null when neither works.
    static Application Connect();
    // Attaches only; null when no office answers.
    static Application Attach();

    bool IsNull() const { return !d; }
    // Shows or hides the windows of the workbooks opened through this
    // handle (an office without windows has nothing to show).
    bool SetVisible(bool visible);
    // The number of sheets a new workbook gets.
    bool SetSheetsInNewWorkbook(int count);
    // The open workbooks.
    Workbooks GetWorkbooks() const;
    // The workbook opened or made last through this handle.
    Workbook ActiveWorkbook() const;
    // Ends the office (tests; the program leaves it running).
    bool Quit();

private:
    friend class Workbooks;
    std::shared_ptr<detail::AppData> d;
};

class Workbooks {
public:
    Workbooks() = default;
    bool IsNull() const { return !d; }
    // Opens a workbook file (a template opens as a new untitled workbook
    // made from it). Macros in it are not run and its links are not updated.
    Workbook Open(const QString& path) const;
    // A new workbook with the application's sheet count.
    Workbook Add() const;
    // The workbook that the office has open from this file, opened through
    // any handle or by the user; null when there is none.
    Workbook Find(const QString& path) const;

private:
    friend class Application;
    std::shared_ptr<detail::AppData> d;
};

class Workbook {
public:
    Workbook() = default;
    bool IsNull() const { return !d; }
    // Saves under its own name.
    bool Save();
    // Saves as a file, replacing one that exists; the format follows the
    // extension (.xls, .xlt, .xlsx, .ods, .ots, .csv; any other: .xls).
    bool SaveAs(const QString& path);
    // Closes it without saving.
    bool Close();
    // The file it was opened from or saved as; empty for a new one.
    QString Path() const;
    // Whether it has changes that are not saved; nothing when the office
    // cannot tell.
    std::optional<bool> IsModified() const;
    Sheets Worksheets() const;
    Sheet ActiveSheet() const;

private:
    friend class Workbooks;
    friend class Application;
    friend class Sheets;
    std::shared_ptr<detail::BookData> d;
};

class Sheets {
public:
    Sheets() = default;
    bool IsNull() const { return !d; }
    int Count() const;
    // Sheet number 1..Count().
    Sheet Item(int number) const;

private:
    friend class Workbook;
    std::shared_ptr<detail::BookData> d;
};

class Sheet {
public:
    Sheet() = default;
    bool IsNull() const { return !d; }
    bool Activate();
    QString Name() const;
    // The range at an address; null when the address is not one.
    Range GetRange(const QString& address) const;
    Range Cell(int row, int column) const;
    // The row and column of the last used cell (A1 on an empty sheet).
    bool LastCell(int& row, int& column) const;
    // Row height in points.
    std::optional<double> RowHeight(int row) const;
    bool SetRowHeight(int row, double points);
    // Column width in characters of the standard font.
    std::optional<double> ColumnWidth(int column) const;
    bool SetColumnWidth(int column, double characters);

private:
    friend class Workbook;
    friend class Sheets;
    friend class Range;
    std::shared_ptr<detail::SheetData> d;
};

class Range {
public:
    Range() = default;
    bool IsNull() const { return !d; }
    Area GetArea() const;
    // The absolute address, such as "$C$5:$E$5".
    QString Address() const;
    Sheet Parent() const;

    // Puts a value into every cell: a text, a number, or an empty variant
    // (clears). A text that is a plain decimal number goes in as that
    // number, unless the cell is formatted as text ("@"); any other text
    // goes in as it is, never as a formula. A range that is one merged
    // area takes the value in its first cell.
    bool SetValue(const QVariant& value);
    // Puts a block of texts, row by row, into the range in one go, each text
    // as SetValue would. Rows or columns beyond the range are left out;
    // cells beyond the texts are cleared.
    bool SetValues(const QList<QStringList>& rows);
    // The value of a single cell: a number as double, a text as QString,
    // an empty cell as an empty QString; a formula gives its result. Nothing
    // for a cell holding an error, or a range of more than one cell.
    std::optional<QVariant> Value() const;
    // Puts a formula in the English notation ("=2+3") into every cell.
    bool SetFormula(const QString& formula);
    // The formula of the first cell; empty when it holds none.
    QString Formula() const;

    // Number format code of the first cell, such as "@" or "0.00".
    bool SetNumberFormat(const QString& format);
    QString NumberFormat() const;

    // Merges the range into one area.
    bool Merge();
    // Whether the first cell lies in a merged area.
    std::optional<bool> MergeCells() const;
    // The merged area that the first cell lies in (the cell itself when it
    // lies in none).
    Range MergeArea() const;

    // Every border line of the range, inner ones too.
    bool SetBorders(int lineStyle, int weight);
    // The border common to all lines of all cells of the range; nothing when
    // they differ.
    std::optional<std::pair<int, int>> Borders() const;

    // Inserts cells in place of the range: whole rows or columns as such, a
    // block moves the cells below it down (right when it is taller than
    // wide).
    bool Insert();
    // Deletes the range: whole rows or columns as such; for a block the cells
    // to the right move left when it is taller than wide, else the cells below
    // move up.
    bool Delete();

private:
    friend class Sheet;
    std::shared_ptr<detail::RangeData> d;
};

} // namespace calc
