/*
 * Builds the demo workspace a test runs in, lets the test script its files, archives, faults, INI
 * keys and dialog answers as set-up lines, and checks afterwards which files are there. SetUpDemo
 * runs first and fills the workspace and the INI file at IniPath. ApplySetup then handles the
 * lines strictly in order, so a later line acts on what an earlier one made, as when "readonly"
 * follows a "dir". CheckFiles reads files back through the workspace and compares their text as
 * UTF-8.
 */
#include "demoworkspace.h"

#include <cerrno>

#include "archivemaker.h"
#include "testfiles.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "settings/workspacefiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace pelmartest {

namespace {

// Passes the same 11 on every call, which keeps the noise equal for equal sizes.
QByteArray noise(int size)
{
    return randomBytes(size, 11);
}

} // namespace

void SetUpDemo(const Workspace& ws, bool forMainForm)
{
    // A missing demo INI file aborts the whole test program rather than letting tests run against
    // an empty workspace.
    QFile ini(QStringLiteral(PELMAR_SOURCE_DIR) + QStringLiteral("/demo/Pelmar.ini"));
    if (!ini.open(QIODevice::ReadOnly))
        qFatal("demo/Pelmar.ini cannot be read");
    ws.writeBytes(QStringLiteral("Pelmar.ini"), ini.readAll());
    for (const char* d : {"Ord", "OrdArc", "Doc", "DocArc", "Otk", "Izv", "IzvArc", "Update", "Let", "LetArc", "Ini",
                          "Supplier/Orders", "Supplier/Docs", "Supplier/Update", "Supplier/Ini", "Supplier/Letters"})
        ws.mkdir(QString::fromLatin1(d));
    if (forMainForm) {
        TIniFile settings(IniPath);
        settings.WriteString(QStringLiteral("Update"), QStringLiteral("MainDir"), ProgramFolder());
    }
}

void ApplySetup(const Workspace& ws, const QStringList& lines)
{
    for (const QString& line : lines) {
        // A colon names the kind only when it comes before any "=" and is not the first character:
        // "input:answer" gives kind "input", while "Ord/a:b.txt=x" (colon after "=") and ":x=y"
        // are plain file lines.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString kind = colon > 0 && (eq < 0 || colon < eq) ? line.left(colon) : QString();
        const QString rest = kind.isEmpty() ? line : line.mid(colon + 1);
        // Only the first "=" splits, so a value may hold further "=" signs; a line without one
        // gets an empty value, as "dir:Ord/x" does.
        const QString path = rest.section(QLatin1Char('='), 0, 0);
        const QString value = rest.section(QLatin1Char('='), 1);
        if (kind.isEmpty()) {
            ws.writeBytes(path, value.toUtf8());
        } else if (kind == QLatin1String("text")) {
            ws.writeText(path, value);
        } else if (kind == QLatin1String("big")) {
            // A size that is not a number reads as 0 and gives an empty file.
            ws.writeBytes(path, noise(value.toInt()));
        } else if (kind == QLatin1String("zip")) {
            QList<ZipMember> members;
            for (const QString& m : value.split(QLatin1Char('|'))) {
                // The member name ends at the first colon; "a.txt:@100" becomes a.txt with 100
                // bytes of noise, and a member without a colon gets empty data.
                const QString text = m.section(QLatin1Char(':'), 1);
                members.append({m.section(QLatin1Char(':'), 0, 0).toUtf8(),
                                text.startsWith(QLatin1Char('@')) ? noise(text.mid(1).toInt()) : text.toUtf8(),
                                {}});
            }
            if (!WriteZip(ws.file(path), members))
                qFatal("cannot write %s", qPrintable(path));
        } else if (kind == QLatin1String("rar")) {
            QList<RarMember> members;
            for (const QString& m : value.split(QLatin1Char('|'))) {
                QString name = m.section(QLatin1Char(':'), 0, 0);
                // A trailing backslash marks a folder entry and is dropped from the stored name,
                // so "Docs\\" is stored as "Docs".
                const bool folder = name.endsWith(QLatin1Char('\\'));
                if (folder)
                    name.chop(1);
                members.append({name.toUtf8(), m.section(QLatin1Char(':'), 1).toUtf8(), folder});
            }
            if (!WriteRar(ws.file(path), members))
                qFatal("cannot write %s", qPrintable(path));
        } else if (kind == QLatin1String("fail")) {
            FailAt(path.toUtf8().constData(), EIO, value);
        } else if (kind == QLatin1String("copy")) {
            // QFile::copy does not overwrite, so copying onto an existing file fails and aborts.
            if (!QFile::copy(fixturesDir() + QLatin1Char('/') + value, ws.file(path)))
                qFatal("cannot copy %s", qPrintable(value));
        } else if (kind == QLatin1String("dir")) {
            ws.mkdir(path);
        } else if (kind == QLatin1String("link")) {
            // a link at the path (what was there goes) to the value, taken
            // as it stands
            const QString at = ws.file(path);
            // Only a real folder is removed with its contents; a link, even one pointing to a
            // folder, is removed by QFile::remove, which takes the link away and leaves its
            // target.
            if (QFileInfo(at).isDir() && !QFileInfo(at).isSymLink())
                QDir(at).removeRecursively();
            else
                QFile::remove(at);
            // The parent folders are made so that a link can be placed at a path that does not
            // exist yet.
            QDir().mkpath(QFileInfo(at).absolutePath());
            if (!QFile::link(value, at))
                qFatal("cannot link %s", qPrintable(path));
        } else if (kind == QLatin1String("rmdir")) {
            if (!QDir(ws.file(path)).removeRecursively())
                qFatal("cannot remove %s", qPrintable(path));
        } else if (kind == QLatin1String("readonly")) {
            // no write bits, as a read-only folder or file has them
            QFile f(ws.file(path));
            if (!f.setPermissions(f.permissions()
                                  & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                                      | QFileDevice::WriteOther)))
                qFatal("cannot make %s read-only", qPrintable(path));
        } else if (kind == QLatin1String("input")) {
            // The whole text after "input:" is queued, so an answer may contain "=".
            dialogs::QueueInputAnswer(rest);
        } else if (kind == QLatin1String("ini")) {
            TIniFile ini(IniPath);
            // Section and key split at the first "/": "Update/MainDir=x" writes MainDir in section
            // Update.
            ini.WriteString(path.section(QLatin1Char('/'), 0, 0), path.section(QLatin1Char('/'), 1), value);
        } else if (kind == QLatin1String("inidel")) {
            TIniFile ini(IniPath);
            ini.DeleteKey(path.section(QLatin1Char('/'), 0, 0), path.section(QLatin1Char('/'), 1));
        } else if (kind == QLatin1String("aged")) {
            QFile f(ws.file(path));
            // "aged:f=3" sets the modification time to noon three days before today; opening for
            // read and write creates an empty file when none exists.
            const QDateTime when(QDate::currentDate().addDays(-value.toInt()), QTime(12, 0));
            if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
                qFatal("cannot date %s", qPrintable(path));
        } else {
            // An unknown kind aborts, so a mistyped line cannot pass unnoticed.
            qFatal("unknown set-up line %s", qPrintable(line));
        }
    }
}

void CheckFiles(const Workspace& ws, const QStringList& present, const QStringList& absent)
{
    for (const QString& p : present) {
        const QString path = p.section(QLatin1Char('='), 0, 0);
        // QVERIFY2 and QCOMPARE return from CheckFiles on failure, so the first failed check ends
        // the checking.
        QVERIFY2(QFileInfo(ws.file(path)).isFile(), qPrintable(path + QStringLiteral(" is missing")));
        if (p.contains(QLatin1Char('=')))
            QCOMPARE(QString::fromUtf8(ws.readBytes(path)), p.section(QLatin1Char('='), 1));
    }
    // QFile::exists counts a folder as present too.
    for (const QString& a : absent)
        QVERIFY2(!QFile::exists(ws.file(a)), qPrintable(a + QStringLiteral(" is still there")));
}

} // namespace pelmartest
