/*
 * Wraps the spreadsheet application around a current sheet and a current range. StartExcel
 * connects to the application and takes its workbooks, and OpenWorkbook opens or creates a
 * workbook and makes its active sheet current. SelectRange moves FRange, and every value, format,
 * merge and border call acts on the range selected last. Failures are told through FTeller instead
 * of being thrown. The text files of the exports are opened here too, and FFileError is set when
 * one cannot be opened.
 */
#include "docs/pzexcel.h"

#include "platform/outcome.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace {

const QString kError = QStringLiteral("Ошибка");

} // namespace

TPZExcel::TPZExcel(QStatusBar* statusBar, TTeller& teller) : FStatusBar(statusBar), FTeller(teller) {}

TPZExcel::~TPZExcel() = default;

void TPZExcel::StartExcel(bool visible)
{
    // The workbook collection is taken only when the connection succeeds.
    FExcel = calc::Application::Connect();
    if (FExcel.IsNull())
        FTeller.Tell(TNotice::Application(
            QString(),
            QStringLiteral("Невозможно открыть Microsoft Excel. Возможно это приложение на компьютере не установлено."),
            kError, msgbox::MB_OK | msgbox::MB_ICONERROR));
    SetVisible(visible);
    if (!FExcel.IsNull())
        FWorkbooks = FExcel.GetWorkbooks();
}

void TPZExcel::OpenWorkbook(const QString& templatePath, const QString& outputPath, int sheetCount)
{
    // The lambda stops at the first failed step, so a single message covers every step.
    const bool ok = [&] {
        if (templatePath.isEmpty()) {
            // The sheet count of a new workbook is an application setting, so it has to be set
            // before Add.
            if (!FExcel.SetSheetsInNewWorkbook(sheetCount))
                return false;
            auto book = FWorkbooks.Add();
            if (book.IsNull())
                return false;
            FWorkbook = book;
        } else {
            auto book = FWorkbooks.Open(NativeFilePath(templatePath));
            if (book.IsNull())
                return false;
            FWorkbook = book;
            // With an output path, the template's copy is saved there at once, so later saves
            // write to the output and leave the template untouched.
            if (!outputPath.isEmpty())
                SaveWorkbook(outputPath);
        }
        // The active workbook then replaces FWorkbook, and its worksheets and active sheet become
        // current.
        auto active = FExcel.ActiveWorkbook();
        if (active.IsNull())
            return false;
        FWorkbook = active;
        auto sheets = FWorkbook.Worksheets();
        if (sheets.IsNull())
            return false;
        FWorksheets = sheets;
        auto sheet = FWorkbook.ActiveSheet();
        if (sheet.IsNull())
            return false;
        FSheet = sheet;
        return true;
    }();
    if (!ok)
        FTeller.Tell(TNotice::Application(templatePath, QStringLiteral("Ошибка открытия книги Microsoft Excel"), kError,
                                          msgbox::MB_OK | msgbox::MB_ICONERROR));
}

void TPZExcel::SaveWorkbook(const QString& path)
{
    // The save acts on the active workbook when there is one, and on FWorkbook otherwise.
    auto active = FExcel.ActiveWorkbook();
    if (!active.IsNull())
        FWorkbook = active;
    // An empty path saves the workbook under its current name.
    if (path.isEmpty()) {
        FWorkbook.Save();
        return;
    }
    const QString file = NativePath(path);
    if (FWorkbook.IsNull() || FWorkbook.SaveAs(file))
        return;
    // The office does not write over a workbook that it has open, such as
    // the one the last export left for the user: without unsaved changes it
    // is closed and replaced; with them it stays, and the user learns that
    // the file was not written.
    auto open = FWorkbooks.Find(file);
    // Another workbook is closed only when it differs in path and IsModified gives exactly false,
    // so an unknown modified state keeps it open.
    if (!open.IsNull() && open.Path() != FWorkbook.Path() && open.IsModified() == false && open.Close()
        && FWorkbook.SaveAs(file))
        return;
    // The failure is told once for each object, so an export that saves several times shows one
    // message.
    if (FSaveReported)
        return;
    FSaveReported = true;
    FTeller.Tell(TNotice::Application(path,
                                      QStringLiteral("Невозможно сохранить книгу Microsoft Excel в файл %1. "
                                                     "Возможно этот файл открыт: закройте его и повторите выгрузку.")
                                          .arg(path),
                                      kError, msgbox::MB_OK | msgbox::MB_ICONERROR));
}

std::unique_ptr<TTextFile> TPZExcel::OpenTextFile(const QString& path, const QString& mode)
{
    auto file = std::make_unique<TTextFile>();
    file->Path = NativePath(path);
    file->Writing = mode.startsWith(u'w');
    bool opened = false;
    // Writing creates the file empty, and reading opens the reader.
    if (file->Writing)
        opened = TrySaveTextFile(file->Path, QString()).Ok(); // created empty, as the C library does
    else
        opened = file->Reader.Open(file->Path);
    if (opened)
        return file;
    FTeller.Tell(TNotice::Simple(path, (file->Writing ? QStringLiteral("Ошибка при создании файла ")
                                                      : QStringLiteral("Ошибка при открытии файла "))
                                           + path));
    // The exports check FFileError and write nothing once it is set.
    FFileError = 1;
    return nullptr;
}

void TPZExcel::CloseTextFile(std::unique_ptr<TTextFile>& file)
{
    file.reset();
}

void TPZExcel::SetVisible(bool visible)
{
    FExcel.SetVisible(visible);
}

void TPZExcel::SelectSheet(int number)
{
    // An unknown sheet number keeps the current sheet, which is activated either way.
    auto sheet = FWorksheets.Item(number);
    if (!sheet.IsNull())
        FSheet = sheet;
    FSheet.Activate();
}

void TPZExcel::SelectRange(const QString& address)
{
    // A range that cannot be made leaves the previous FRange current, so the next write goes
    // there.
    auto range = FSheet.GetRange(address);
    if (!range.IsNull())
        FRange = range;
}

void TPZExcel::SetValue(const QVariant& value)
{
    FRange.SetValue(value);
}

void TPZExcel::SetValue(const QList<QStringList>& rows)
{
    FRange.SetValues(rows);
}

void TPZExcel::SetNumberFormat(const QString& format)
{
    FRange.SetNumberFormat(format);
}

void TPZExcel::SetText(const QString& text)
{
    // The format comes first so that the value is stored as text: "007" keeps its zeros and a date
    // stays unconverted.
    SetNumberFormat(QStringLiteral("@"));
    SetValue(text);
}

QString TPZExcel::GetMyText()
{
    // A missing value is told and read as empty text. A double is written with 15 significant
    // digits, so 5 reads "5" and 0.1 reads "0.1".
    const auto value = FRange.Value();
    if (!value) {
        FTeller.Tell(TNotice::Simple(QString(), QStringLiteral("GetMyText ")));
        return QString();
    }
    if (value->metaType().id() == QMetaType::Double)
        return QString::number(value->toDouble(), 'g', 15);
    return value->toString();
}

int TPZExcel::LastColumn()
{
    int row = 0, column = 0;
    // Returns 0 when there is no sheet or no last cell.
    if (FSheet.IsNull() || !FSheet.LastCell(row, column))
        return 0;
    return column;
}

void TPZExcel::Merge()
{
    FRange.Merge();
}

void TPZExcel::SetBorders(int lineStyle, int weight)
{
    FRange.SetBorders(lineStyle, weight);
}

void TPZExcel::CutField(QString& field, QString& line)
{
    // Takes the text before the first ";" into field, trimmed of spaces at both ends, and leaves
    // the rest in line. With no ";", the whole line becomes field untrimmed and line is emptied.
    // For "a ; b;c", field becomes "a" and line " b;c".
    field = line;
    const qsizetype semicolon = field.indexOf(u';');
    if (semicolon < 0) {
        line.clear();
        return;
    }
    line = field.mid(semicolon + 1);
    field.truncate(semicolon);
    qsizetype end = field.size();
    while (end > 0 && field[end - 1] == u' ')
        --end;
    qsizetype start = 0;
    while (start < end && field[start] == u' ')
        ++start;
    field = field.mid(start, end - start);
}

void TPZExcel::RemoveSpaces(QString& text)
{
    // Removes inner spaces too, so "1 250" becomes "1250".
    text.remove(u' ');
}
