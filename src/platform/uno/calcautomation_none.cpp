// The spreadsheet automation in a build without the UNO SDK: no office can
// be reached, so every workbook operation fails as it would with no office
// installed.

#include "platform/calcautomation.h"

namespace calc {

namespace detail {
// Empty data types for the handles in this build; nothing here ever makes one.
struct AppData {};
struct BookData {};
struct SheetData {};
struct RangeData {};
} // namespace detail

namespace {
const QString kNotBuilt = QStringLiteral("this build has no office bridge");
// The one answer every remote operation gives here: LastError is set, and the value is a
// default-made T, i.e. false, zero, an empty optional, an empty string or a null handle.
template <typename T>
T none()
{
    detail::SetLastError(kNotBuilt);
    return T();
}
} // namespace

// Lets callers tell this build from one with the bridge before they try to connect.
bool BridgeBuiltIn() { return false; }
// No office is ever started here, so there is no process id.
qint64 StartedOfficePid() { return 0; }

// Both connecting calls give a null handle, so every later call on the handles falls through to
// none<> as well.
Application Application::Connect() { return none<Application>(); }
Application Application::Attach() { return none<Application>(); }
bool Application::SetVisible(bool) { return none<bool>(); }
bool Application::SetSheetsInNewWorkbook(int) { return none<bool>(); }
Workbooks Application::GetWorkbooks() const { return none<Workbooks>(); }
Workbook Application::ActiveWorkbook() const { return none<Workbook>(); }
bool Application::Quit() { return none<bool>(); }

Workbook Workbooks::Open(const QString&) const { return none<Workbook>(); }
Workbook Workbooks::Add() const { return none<Workbook>(); }
Workbook Workbooks::Find(const QString&) const { return none<Workbook>(); }

bool Workbook::Save() { return none<bool>(); }
bool Workbook::SaveAs(const QString&) { return none<bool>(); }
bool Workbook::Close() { return none<bool>(); }
QString Workbook::Path() const { return none<QString>(); }
std::optional<bool> Workbook::IsModified() const { return none<std::optional<bool>>(); }
Sheets Workbook::Worksheets() const { return none<Sheets>(); }
Sheet Workbook::ActiveSheet() const { return none<Sheet>(); }

int Sheets::Count() const { return none<int>(); }
Sheet Sheets::Item(int) const { return none<Sheet>(); }

bool Sheet::Activate() { return none<bool>(); }
QString Sheet::Name() const { return none<QString>(); }
Range Sheet::GetRange(const QString&) const { return none<Range>(); }
Range Sheet::Cell(int, int) const { return none<Range>(); }
bool Sheet::LastCell(int&, int&) const { return none<bool>(); }
std::optional<double> Sheet::RowHeight(int) const { return none<std::optional<double>>(); }
bool Sheet::SetRowHeight(int, double) { return none<bool>(); }
std::optional<double> Sheet::ColumnWidth(int) const { return none<std::optional<double>>(); }
bool Sheet::SetColumnWidth(int, double) { return none<bool>(); }

// These two only report the range's own address and set no error: they give an empty area and an
// empty address.
Area Range::GetArea() const { return Area(); }
QString Range::Address() const { return QString(); }
Sheet Range::Parent() const { return none<Sheet>(); }
bool Range::SetValue(const QVariant&) { return none<bool>(); }
bool Range::SetValues(const QList<QStringList>&) { return none<bool>(); }
std::optional<QVariant> Range::Value() const { return none<std::optional<QVariant>>(); }
bool Range::SetFormula(const QString&) { return none<bool>(); }
QString Range::Formula() const { return none<QString>(); }
bool Range::SetNumberFormat(const QString&) { return none<bool>(); }
QString Range::NumberFormat() const { return none<QString>(); }
bool Range::Merge() { return none<bool>(); }
std::optional<bool> Range::MergeCells() const { return none<std::optional<bool>>(); }
Range Range::MergeArea() const { return none<Range>(); }
bool Range::SetBorders(int, int) { return none<bool>(); }
std::optional<std::pair<int, int>> Range::Borders() const { return none<std::optional<std::pair<int, int>>>(); }
bool Range::Insert() { return none<bool>(); }
bool Range::Delete() { return none<bool>(); }

} // namespace calc
