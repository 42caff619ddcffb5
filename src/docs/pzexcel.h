#pragma once
// The spreadsheet automation wrapper of the two exports (price list and
// order): one spreadsheet application, the workbook in use, its current sheet
// and current range, and the export's input text file.
//
// Only five failures are told (to the teller the object is made with, at
// the moment they happen): no spreadsheet application, a workbook
// that does not open or cannot be saved, a text file that does not open and
// a cell that cannot be read. Every other automation call that fails is ignored and leaves
// unchanged what it would have set. The application is left running with
// the workbook open when the object goes.

#include "platform/calcautomation.h"
#include "platform/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QStatusBar;
class TTeller;

// A text file of an export, read like the C library's text-mode file. One
// opened for writing is only created.
struct TTextFile {
    QString Path;
    bool Writing = false;
    TextReader Reader;
};

class TPZExcel {
public:
    TPZExcel(QStatusBar* statusBar, TTeller& teller);
    ~TPZExcel();
    TPZExcel(const TPZExcel&) = delete;
    TPZExcel& operator=(const TPZExcel&) = delete;

    // Attaches to the running spreadsheet application or starts one.
    void StartExcel(bool visible);
    // Opens the template (and saves it at once as the output when one is
    // given), or with no template makes a new workbook of sheetCount sheets;
    // its active sheet becomes current.
    void OpenWorkbook(const QString& templatePath, const QString& outputPath, int sheetCount);
    // Saves the workbook under its name, or as the path when one is given.
    // A workbook open in the office from that file without unsaved changes
    // (the last export's) is closed first; when the file cannot be written
    // the user is told, once per object.
    void SaveWorkbook(const QString& path);
    // Opens a text file with a C open mode ("rt"; "w..." creates); null and
    // FFileError set when it cannot be opened.
    std::unique_ptr<TTextFile> OpenTextFile(const QString& path, const QString& mode);
    void CloseTextFile(std::unique_ptr<TTextFile>& file);

    void SetVisible(bool visible);
    void SelectSheet(int number);
    void SelectRange(const QString& address);
    void SetValue(const QVariant& value);
    // A block of texts into the current range in one assignment.
    void SetValue(const QList<QStringList>& rows);
    void SetNumberFormat(const QString& format);
    // The texts go in as they are, without number or date conversion.
    void SetText(const QString& text);
    // The current cell's value as text; the empty text when it cannot be read.
    QString GetMyText();
    // The column (1 = A) of the current sheet's last used cell; 0 without a sheet.
    int LastColumn();
    void Merge();
    void SetBorders(int lineStyle, int weight);

    // Cuts the next ";"-separated field off the front of line into field,
    // blanks trimmed on both sides; a line without ";" goes whole into
    // field, untrimmed, and line becomes empty.
    static void CutField(QString& field, QString& line);
    // Removes every blank.
    static void RemoveSpaces(QString& text);

protected:
    calc::Application FExcel;
    calc::Workbooks FWorkbooks;
    calc::Workbook FWorkbook;
    calc::Sheets FWorksheets;
    calc::Sheet FSheet;
    calc::Range FRange;
    int FFileError = 0;
    QStatusBar* FStatusBar = nullptr;
    TTeller& FTeller;
    bool FSaveReported = false;
};
