#pragma once
// Shared pieces of the test programs: the main function that switches the
// message-box and dialog hooks on, and a scratch workspace that becomes the
// current folder.

#include <QApplication>
#include <QFile>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace pelmartest {

// The program's fonts, as the program sets them up; switches every test
// hook on and clears what earlier tests left.
void init();
void resetHooks();

// The program is killed at a named step (killpoint.h): reaching it throws
// Killed, which nothing in the program catches, so that nothing after the
// step runs. A null step lets the program run through.
struct Killed {
    QByteArray step;
};
void KillAt(const char* step);

// The first call of that name ("sync-file", "sync-folder", "sync-staged",
// "sync-placed", "rename", "write": the calls of platform/faults.h) on a path
// that holds `path` fails with the error, as on a full or failing disk; the
// others run. A null call lets every call run.
void FailAt(const char* call, int error = 0, const QString& path = QString());

// A scratch folder that is the current folder while the object lives.
class Workspace {
public:
    Workspace();
    ~Workspace();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes text as Windows-1251 with CR LF line ends.
    void writeText(const QString& name, const QString& text) const;
    void writeBytes(const QString& name, const QByteArray& bytes) const;
    QByteArray readBytes(const QString& name) const;
    // The INI file of the program, from lines.
    void writeIni(const QStringList& lines) const;
    QString mkdir(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

// The INI file of an enrolled buyer (buyer 77, customer 12) whose recorded
// program folder is this program's, so that the main form asks nothing
// about it, followed by extra lines.
void writeBuyerIni(const Workspace& ws, const QStringList& extra = {});

// From now on every folder synced is appended to *synced (absolute,
// cleaned); with `sync` false none reaches the disk. Null: back to normal.
void RecordSyncs(QStringList* synced, bool sync = true);

// The folders opened for listing their names since the last look, by
// anything in the test program (real paths, one line per listing; noted in
// folderreads.cpp, linked into a test program that looks), and how many
// times one folder is among them.
QStringList FoldersRead();
int ReadsOf(const QStringList& read, const QString& folder);

// The texts of the message boxes shown since the last look, in order.
QStringList shownTexts();

// Print jobs go to the PDF file, as on a machine with a default printer or,
// without one, through the print dialog answered with accept; the dialog's
// proposed output file goes into *proposed.
void printToPdf(const QString& pdf, bool defaultPrinter, bool accept, QString* proposed);

QByteArray toCp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);
// The shared fixtures folder, or an empty text when it is absent.
QString fixturesDir();
// A file of tests/data.
QString testData(const QString& name);

// Qt's dialogs keep their state (the file dialog its folders and column
// widths) in the user's settings; a test keeps it in a folder of its own,
// so that it starts as a newcomer and leaves the user's settings alone.
struct OwnUserSettings {
    QTemporaryDir dir;
    OwnUserSettings() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
};
} // namespace pelmartest

#define PELMAR_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        pelmartest::OwnUserSettings userSettings;                                                  \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        pelmartest::init();                                                                        \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
