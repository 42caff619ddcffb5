// The letter dialog: the letter file byte for byte, choosing and removing
// attachments, and making the letter's files with a stand-in "rar" on PATH,
// without one, and with one that fails: every file the letter sends or
// leaves bears the letter's own name, the user's files are only read, and a
// letter that cannot be made keeps the dialog open. Two letters, each with
// two attachments of one name, also go all the way over FTP. A letter that
// cannot be made, made without the window, tells why and leaves nothing.

#include "exchange/exchangedialogs.h"
#include "exchange/joblist.h"
#include "exchange/letter.h"
#include "platform/filehelpers.h"
#include "exchange/letterdlg.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/filechange.h"
#include "app/workspacesweep.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/version.h"
#include "demoworkspace.h"
#include "faultyfs.h"
#include "servers.h"
#include "testsupport.h"
#include "transferjobs.h"
#include "settings/scrambler.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

using pelmartest::shownTexts;
using pelmartest::Workspace;

namespace {

// A stand-in packer: records its arguments next to itself and appends each
// file it is given to the archive as "== name", its bytes and a line break,
// after checking they exist.
const QByteArray kFakeRar = "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                            "printf '%s\\n' \"$@\" > \"${0%/*}/args.txt\"\n"
                            "arc=\"$3\"; shift 3\n"
                            "for f in \"$@\"; do [ -f \"$f\" ] || exit 10; printf '== %s\\n' \"${f##*/}\" >> \"$arc\"; "
                            "cat \"$f\" >> \"$arc\"; echo >> \"$arc\"; done\n";
// Exits with status 9 before touching any file; the packing row expects this status in the shown
// "Ошибка #9" message.
const QByteArray kFailingRar = "#!/bin/sh\nexit 9\n";

// PATH holds only a folder of our own while the object lives: the stand-in
// packer, or nothing at all.
class PackerOnPath {
public:
    // m_old is read before PATH changes, so the destructor can restore it. m_dir is a temporary
    // folder that goes away with the object, taking the script and args.txt with it.
    explicit PackerOnPath(const QByteArray& script) : m_old(qgetenv("PATH"))
    {
        // An empty script leaves the folder empty, so a lookup of "rar" on PATH finds nothing.
        if (!script.isEmpty()) {
            QFile f(m_dir.filePath("rar"));
            // A short write would leave a script that runs only in part, so any write failure
            // stops the whole test binary.
            if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
                qFatal("cannot write the stand-in packer");
            f.close();
            // The owner execute bit is what lets the file be started as a program from PATH.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // PATH is replaced, not extended, so no other rar on the machine can be found. This is why
        // the script sets its own PATH before calling printf and cat.
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~PackerOnPath() { qputenv("PATH", m_old); }
    // The packer's arguments, or an empty list when it did not run.
    QStringList arguments() const
    {
        QFile f(m_dir.filePath("args.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The script writes one argument per line; skipping empty parts drops the final line
        // break.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// The name of the day's first letter of a customer, without folder or extension.
QString dayStem(int customer)
{
    // The customer code and the day of the year, both zero padded: customer 123 on day 61 gives
    // "00123l061".
    return QString::asprintf("%05dl%03d", customer, DayOfYear(QDate::currentDate()));
}

QString archiveName(int customer)
{
    // The relative "./Let/" form matches the form in which the letter command hands on file names.
    return "./Let/" + dayStem(customer) + ".rar";
}

// The members of a stand-in archive, name and bytes, in order.
QList<QPair<QString, QByteArray>> members(const QByteArray& archive)
{
    QList<QPair<QString, QByteArray>> out;
    // The script writes "== name", a line break, the bytes and one more line break, over and over.
    // at is -1 when the text does not begin with a member, which leaves the list empty.
    qsizetype at = archive.startsWith("== ") ? 0 : -1;
    while (at >= 0) {
        const qsizetype nameEnd = archive.indexOf('\n', at);
        // The next member begins after a line break followed by "== ", and that line break is the
        // one that ends the current member.
        const qsizetype next = archive.indexOf("\n== ", nameEnd);
        // Example: for "== a\nxy\n", at is 0, nameEnd is 4 and there is no next member, so end is
        // 7. The name is mid(3, 1), "a", and the bytes are mid(5, 2), "xy".
        const qsizetype end = next >= 0 ? next : archive.size() - 1; // each member ends with a line break
        out.append({QString::fromUtf8(archive.mid(at + 3, nameEnd - at - 3)),
                    archive.mid(nameEnd + 1, end - nameEnd - 1)});
        // next + 1 points at the "== " of the following member.
        at = next >= 0 ? next + 1 : -1;
    }
    return out;
}

QStringList memberNames(const QByteArray& archive)
{
    QStringList names;
    for (const auto& m : members(archive))
        names << m.first;
    return names;
}

QByteArray member(const QByteArray& archive, const QString& name)
{
    for (const auto& m : members(archive))
        if (m.first == name)
            return m.second;
    // A text of its own for a missing member lets a content row expect absence, as
    // "gone.txt=<absent>" does.
    return "<absent>";
}

// The files of a folder, hidden ones too, sorted.
QStringList filesOf(const QString& dir)
{
    // Folders and hidden entries are listed too, so a leftover dot-folder inside Let, such as a
    // work folder, shows up in the comparison.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Fills the dialog: recipient role, subject, attachments (chosen through the
// open dialog) and text.
void fill(TFormLetter* f, int role, const QString& topic, const QStringList& attachments, const QString& text)
{
    f->cbAddress->setCurrentIndex(role);
    f->editTopic->setText(topic);
    for (const QString& a : attachments) {
        // Each answer is queued before its click, so the open dialog that the Add button shows
        // returns that path at once.
        dialogs::QueueFileAnswer(a);
        f->btnAdd->click();
    }
    f->memoText->setPlainText(text);
}

// What the dialog shows: attachment names, the selected row, the preview,
// the status text and whether sending is possible.
struct View {
    QStringList names;
    int selected;
    QString memo;
    QString status;
    bool start;
};

View view(const TFormLetter& f)
{
    QStringList names;
    for (const QString& p : f.Files())
        names << ExtractFileName(p);
    const int row = f.ListBox1->currentRow();
    // A current row counts only while it is also selected; otherwise the view reports -1.
    const bool sel = row >= 0 && f.ListBox1->item(row)->isSelected();
    return {names, sel ? row : -1, f.Memo1->toPlainText(), f.StatusBar1->currentMessage(), f.btnStart->isEnabled()};
}

} // namespace

class TestLetterDlg : public QObject {
    Q_OBJECT
private slots:
    // init resets the test hooks, so dialog answers queued and notices recorded by one row do not
    // reach the next.
    void init() { pelmartest::resetHooks(); }

    void letterFile_data();
    void letterFile();
    void editing_data();
    void editing();
    void packing_data();
    void packing();
    void lettersOverFtp();
    void killedLetterIsWholeOrAbsent_data();
    void killedLetterIsWholeOrAbsent();
    void letterNotMade_data();
    void letterNotMade();
};

void TestLetterDlg::letterFile_data()
{
    // Each row gives the recipient role, the subject, the attachments and the text. It expects the
    // lines of letter.txt and the archive's members in packing order, with letter.txt last.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines"); // of letter.txt; "{ws}" is the workspace
    QTest::addColumn<QStringList>("members");

    QTest::newRow("head, two attachments and two lines of text")
        << 1 << "Цены" << QStringList{"docs/a.txt", "docs/b.doc"} << "Добрый день!\nПрошу выслать прайс."
        << QStringList{"Кому : Руководитель", "Тема : Цены", "Вложенные файлы : ", "       {ws}/docs/a.txt",
                       "       {ws}/docs/b.doc", "Сообщение : ", "Добрый день!", "Прошу выслать прайс."}
        << QStringList{"a.txt", "b.doc", "letter.txt"};
    QTest::newRow("text and no attachment")
        << 0 << "" << QStringList() << "Текст"
        << QStringList{"Кому : Менеджер", "Тема : ", "Вложенные файлы : ", "Сообщение : ", "Текст"}
        << QStringList{"letter.txt"};
    // The text "раз\n\n  два  \n" keeps its blank line and its spaces, and its final line break
    // adds no empty line.
    QTest::newRow("blank lines stay, a final line break opens none")
        << 2 << "Сбой" << QStringList() << "раз\n\n  два  \n"
        << QStringList{"Кому : Тех. поддержка", "Тема : Сбой", "Вложенные файлы : ", "Сообщение : ", "раз", "",
                       "  два  "}
        << QStringList{"letter.txt"};
    QTest::newRow("an attachment and no text")
        << 0 << "Файл" << QStringList{"docs/b.doc"} << ""
        << QStringList{"Кому : Менеджер", "Тема : Файл", "Вложенные файлы : ", "       {ws}/docs/b.doc",
                       "Сообщение : "}
        << QStringList{"b.doc", "letter.txt"};
}

void TestLetterDlg::letterFile()
{
    QFETCH(int, role);
    QFETCH(QString, topic);
    QFETCH(QStringList, attachments);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, members);
    Workspace ws;
    // Customer 123 names the archive, and the letters folder must exist before the letter is made.
    ws.writeIni({"[Client]", "Customer=123;Аптека;", "[Letter]", "LocalDir=.\\Let"});
    ws.mkdir("Let");
    ws.writeText("docs/a.txt", "строка\n");
    ws.writeBytes("docs/b.doc", "doc");
    PackerOnPath packer(kFakeRar);

    TFormLetter f;
    // The combo box holds three recipients in this order and starts on the first.
    QCOMPARE(f.windowTitle(), QString("Отправка письма"));
    QCOMPARE(f.cbAddress->count(), 3);
    QCOMPARE(f.cbAddress->itemText(0) + "|" + f.cbAddress->itemText(1) + "|" + f.cbAddress->itemText(2),
             QString("Менеджер|Руководитель|Тех. поддержка"));
    QCOMPARE(f.cbAddress->currentIndex(), 0);
    QStringList paths;
    for (const QString& a : attachments)
        paths << ws.file(a);
    fill(&f, role, topic, paths, text);
    f.btnStart->click();

    QCOMPARE(f.result(), int(QDialog::Accepted));
    // No message box may have been shown on the way.
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(f.Files(), QStringList{archiveName(123)});
    // the archive alone stays in the letters folder
    QCOMPARE(filesOf(ws.file("Let")), QStringList{dayStem(123) + ".rar"});
    const QByteArray archive = ws.readBytes(archiveName(123));
    QCOMPARE(memberNames(archive), members);
    // The lines are joined with CRLF, the workspace is put in for {ws} and one more CRLF is added.
    // The result is compared as Windows-1251 bytes.
    const QString expected = lines.join("\r\n").replace("{ws}", ws.path()) + "\r\n";
    QCOMPARE(member(archive, "letter.txt"), pelmartest::toCp1251(expected));
    // the packer stores the members without their folders
    QCOMPARE(packer.arguments().mid(0, 2), QStringList({"a", "-ep"}));
    QStringList packed;
    // The arguments after the first three are the packed files. Their bare names must match the
    // members, in the same order.
    for (const QString& a : packer.arguments().mid(3))
        packed << ExtractFileName(a);
    QCOMPARE(packed, members);
}

void TestLetterDlg::editing_data()
{
    // Steps: "add:<file>" chooses a file ("add:" cancels the choice), "del",
    // "select:<row>", "type:<text>".
    QTest::addColumn<QStringList>("steps");
    // The expected attachment names, the selected row (-1 for none), the preview of the selected
    // attachment, the status text and whether start is enabled.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("status"); // "{ws}" is the workspace
    QTest::addColumn<bool>("start");

    // The preview of a.txt: its two lines, without the final line break.
    const QString a = "Первая строка\nвторая";
    QTest::newRow("nothing to send") << QStringList() << QStringList() << -1 << "" << "" << false;
    QTest::newRow("text alone can be sent") << QStringList{"type:Привет"} << QStringList() << -1 << "" << "" << true;
    QTest::newRow("a line break alone is a line") << QStringList{"type:\n"} << QStringList() << -1 << "" << ""
                                                  << true;
    QTest::newRow("text removed again") << QStringList{"type:x", "type:"} << QStringList() << -1 << "" << ""
                                        << false;
    QTest::newRow("an added file is selected and shown")
        << QStringList{"add:a.txt"} << QStringList{"a.txt"} << 0 << a << "" << true;
    QTest::newRow("a cancelled choice adds nothing") << QStringList{"add:"} << QStringList() << -1 << "" << ""
                                                     << false;
    QTest::newRow("choosing a line shows it")
        << QStringList{"add:a.txt", "add:b.txt", "select:0"} << QStringList{"a.txt", "b.txt"} << 0 << a << ""
        << true;
    // Removing the current last row, c, selects b before it and shows b's text.
    QTest::newRow("removing selects the line before")
        << QStringList{"add:a.txt", "add:b.txt", "add:c.txt", "del"} << QStringList{"a.txt", "b.txt"} << 1 << "b"
        << "" << true;
    QTest::newRow("removing the first line selects the new first")
        << QStringList{"add:a.txt", "add:b.txt", "select:0", "del"} << QStringList{"b.txt"} << 0 << "b" << ""
        << true;
    QTest::newRow("removing the last attachment")
        << QStringList{"add:a.txt", "del"} << QStringList() << -1 << "" << "" << false;
    QTest::newRow("removing the last attachment keeps the text")
        << QStringList{"type:x", "add:a.txt", "del"} << QStringList() << -1 << "" << "" << true;
    QTest::newRow("removing from an empty list") << QStringList{"del"} << QStringList() << -1 << "" << "" << false;
    // A missing file is still listed and selected. Its preview stays empty, the status bar names
    // it and start stays enabled.
    QTest::newRow("an unreadable attachment stays, the status tells")
        << QStringList{"add:a.txt", "add:gone.txt"} << QStringList{"a.txt", "gone.txt"} << 1 << ""
        << "Невозможно открыть файл {ws}/gone.txt" << true;
    // long.txt holds 300 x's and then "end". The preview shows 254 x's, then the remaining 46 on
    // the next line, then "end".
    QTest::newRow("a long line is shown in pieces of 254")
        << QStringList{"add:long.txt"} << QStringList{"long.txt"} << 0
        << QString(254, 'x') + "\n" + QString(46, 'x') + "\nend" << "" << true;
}

void TestLetterDlg::editing()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    QFETCH(QString, memo);
    QFETCH(QString, status);
    QFETCH(bool, start);
    Workspace ws;
    ws.writeIni({"[Letter]", "LocalDir=.\\Let\\"});
    ws.writeText("a.txt", "Первая строка\nвторая\n");
    ws.writeText("b.txt", "b\n");
    ws.writeText("c.txt", "c\n");
    ws.writeText("long.txt", QString(300, 'x') + "\nend\n");

    TFormLetter f;
    for (const QString& step : steps) {
        // The section runs from the first colon to the end, so "type:\n" passes a bare line break
        // and "add:" gives an empty name.
        const QString arg = step.section(':', 1);
        if (step.startsWith("add:")) {
            // An empty name queues a null answer, which is how a cancelled choice comes back.
            dialogs::QueueFileAnswer(arg.isEmpty() ? QString() : ws.file(arg));
            f.btnAdd->click();
            // After each choice the open dialog starts in the configured letters folder, in native
            // form.
            QCOMPARE(f.OpenDialog1.InitialDir, NativePath(".\\Let\\"));
        } else if (step == "del") {
            f.btnDel->click();
        } else if (step.startsWith("select:")) {
            f.ListBox1->setCurrentRow(arg.toInt());
        } else if (step.startsWith("type:")) {
            f.memoText->setPlainText(arg);
        }
    }
    const View v = view(f);
    QCOMPARE(v.names, names);
    QCOMPARE(v.selected, selected);
    QCOMPARE(v.memo, memo);
    QCOMPARE(v.status, QString(status).replace("{ws}", ws.path()));
    QCOMPARE(v.start, start);
    QCOMPARE(shownTexts(), QStringList());
}

void TestLetterDlg::packing_data()
{
    // Each row sets up the packer and any extra files, makes zero or more letters with the given
    // attachments, and checks the result. It compares the files handed on, the messages shown,
    // what stays in Let, and the contents of chosen files or archive members.
    QTest::addColumn<QByteArray>("packer"); // the stand-in on PATH; empty: no packer at all
    QTest::addColumn<QStringList>("setup"); // besides the INI file: "path=text" files
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<int>("letters");        // sent one after the other; 0: cancelled
    QTest::addColumn<bool>("made");          // the dialog closed with OK
    QTest::addColumn<QStringList>("sent");   // what the letter command gets, below "./Let/"
    QTest::addColumn<QStringList>("message"); // "{cmd}" the packer's command line, "{work}" its folder
    QTest::addColumn<QStringList>("left");   // the letters folder afterwards
    QTest::addColumn<QStringList>("content"); // "file=text", or "archive:member=text"

    // "{d}" is the day's letter name of customer 123, "{ws}" the workspace.
    const QStringList ab{"docs/a.txt", "docs/b.doc"};
    const QStringList twoReports{"x/report.txt", "y/report.txt"};
    const QStringList reports{"x/report.txt=from x", "y/report.txt=from y"};
    QTest::newRow("packed: the archive alone is sent")
        << kFakeRar << QStringList() << ab << 1 << true << QStringList{"{d}.rar"} << QStringList()
        << QStringList{"{d}.rar"} << QStringList{"{d}.rar:a.txt=строка\r\n", "{d}.rar:b.doc=doc"};
    // The second letter of the day gets "_2" after the day's name, and the first archive stays
    // beside it.
    QTest::newRow("a second letter of the day gets a name of its own")
        << kFakeRar << QStringList() << ab << 2 << true << QStringList{"{d}_2.rar"} << QStringList()
        << QStringList{"{d}.rar", "{d}_2.rar"} << QStringList{"{d}.rar:b.doc=doc", "{d}_2.rar:b.doc=doc"};
    // Without a packer, each attachment is copied under the letter's name followed by its own
    // name, and the letter head goes into "{d}.txt". No message is shown.
    QTest::newRow("no packer: copies named after the letter are sent, without an error")
        << QByteArray() << QStringList() << ab << 1 << true << QStringList{"{d}_a.txt", "{d}_b.doc", "{d}.txt"}
        << QStringList() << QStringList{"{d}.txt", "{d}_a.txt", "{d}_b.doc"}
        << QStringList{"Let/{d}_a.txt=строка\r\n", "Let/{d}_b.doc=doc"};
    // The message carries exit status 9 and the command line. The older archive keeps its name, so
    // the unpacked letter goes on with the "_2" prefix, and its head names the "_2" copies.
    QTest::newRow("the packer fails: the day's older archive stays, the letter takes the next name")
        << kFailingRar << QStringList{"Let/{d}.rar=older"} << ab << 1 << true
        << QStringList{"{d}_2_a.txt", "{d}_2_b.doc", "{d}_2.txt"}
        << QStringList{"Ошибка #9 при выполнении команды \"{cmd}\""}
        << QStringList{"{d}.rar", "{d}_2.txt", "{d}_2_a.txt", "{d}_2_b.doc"}
        << QStringList{"Let/{d}.rar=older", "Let/{d}_2.txt=Кому : Менеджер\r\nТема : Тема\r\nВложенные файлы : \r\n"
                                            "       ./Let/{d}_2_a.txt\r\n       ./Let/{d}_2_b.doc\r\nСообщение : \r\nТекст\r\n"};
    // A file of the letter's name already in LetArc also pushes the new letter to "_2".
    QTest::newRow("an older file of the letter's name in the archive folder")
        << kFakeRar << QStringList{"LetArc/{d}.rar=sent before"} << ab << 1 << true << QStringList{"{d}_2.rar"}
        << QStringList() << QStringList{"{d}_2.rar"} << QStringList{"LetArc/{d}.rar=sent before"};
    // An attachment whose name is already taken gets "_2" before its extension, packed or not.
    QTest::newRow("two attachments of one name from two folders, packed")
        << kFakeRar << reports << twoReports << 1 << true << QStringList{"{d}.rar"} << QStringList()
        << QStringList{"{d}.rar"} << QStringList{"{d}.rar:report.txt=from x", "{d}.rar:report_2.txt=from y"};
    QTest::newRow("two attachments of one name from two folders, unpacked")
        << QByteArray() << reports << twoReports << 1 << true
        << QStringList{"{d}_report.txt", "{d}_report_2.txt", "{d}.txt"} << QStringList()
        << QStringList{"{d}.txt", "{d}_report.txt", "{d}_report_2.txt"}
        << QStringList{"Let/{d}_report.txt=from x", "Let/{d}_report_2.txt=from y",
                       "Let/{d}.txt=Кому : Менеджер\r\nТема : Тема\r\nВложенные файлы : \r\n"
                       "       ./Let/{d}_report.txt\r\n       ./Let/{d}_report_2.txt\r\nСообщение : \r\nТекст\r\n"};
    // An attachment named letter.txt becomes "letter_2.txt" so that it does not clash with the
    // letter's own head.
    QTest::newRow("a user's own letter.txt keeps apart from the letter")
        << kFakeRar << QStringList{"x/letter.txt=mine"} << QStringList{"x/letter.txt"} << 1 << true
        << QStringList{"{d}.rar"} << QStringList() << QStringList{"{d}.rar"}
        << QStringList{"{d}.rar:letter_2.txt=mine"};
    // A missing attachment is reported and left out, and the letter is still made.
    QTest::newRow("an attachment gone before sending is dropped")
        << kFakeRar << QStringList() << QStringList{"docs/a.txt", "docs/gone.txt"} << 1 << true
        << QStringList{"{d}.rar"}
        << QStringList{"Файл вложения {ws}/docs/gone.txt не найден и не будет отправлен."}
        << QStringList{"{d}.rar"} << QStringList{"{d}.rar:a.txt=строка\r\n", "{d}.rar:gone.txt=<absent>"};
    // "12a" is rejected as a customer code, and in the next row the missing letters folder is
    // reported. In both rows the dialog does not close with OK and nothing is written.
    QTest::newRow("customer code not a number: nothing made, the letter stays open")
        << kFakeRar << QStringList{"ini:Client/Customer=12a;"} << ab << 1 << false << QStringList()
        << QStringList{"'12a' - недопустимое целое значение."} << QStringList() << QStringList();
    QTest::newRow("letter folder missing: nothing made, the letter stays open")
        << kFakeRar << QStringList{"ini:Letter/LocalDir=.\\NoSuch"} << ab << 1 << false << QStringList()
        << QStringList{"Не найден каталог {ws}/NoSuch."} << QStringList() << QStringList();
    // letters 0 makes the handler click Cancel on a single run.
    QTest::newRow("cancelled: nothing written, nothing sent")
        << kFakeRar << QStringList() << ab << 0 << false << QStringList() << QStringList() << QStringList()
        << QStringList();
}

void TestLetterDlg::packing()
{
    QFETCH(QByteArray, packer);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, attachments);
    QFETCH(int, letters);
    QFETCH(bool, made);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, message);
    QFETCH(QStringList, left);
    QFETCH(QStringList, content);
    Workspace ws;
    const QString d = dayStem(123);
    auto expand = [&](QString text) { return text.replace("{d}", d).replace("{ws}", ws.path()); };
    ws.writeIni({"[Client]", "Customer=123;", "[Letter]", "TypeLink=1", "LocalDir=.\\Let", "LocalArcDir=.\\LetArc"});
    ws.mkdir("Let");
    ws.mkdir("LetArc");
    ws.writeText("docs/a.txt", "строка\n");
    ws.writeBytes("docs/b.doc", "doc");
    QStringList lines;
    for (const QString& line : setup)
        lines << expand(line);
    // After expansion, setup lines either write an extra file or, with the "ini:" prefix, change
    // an INI key.
    pelmartest::ApplySetup(ws, lines);
    // The user's attachments are read before anything runs so their bytes can be checked at the
    // end; files that do not exist are skipped.
    const QList<QPair<QString, QByteArray>> originals = [&] {
        QList<QPair<QString, QByteArray>> out;
        for (const QString& a : attachments)
            if (QFile::exists(ws.file(a)))
                out.append({a, ws.readBytes(a)});
        return out;
    }();
    PackerOnPath path(packer);
    QStringList paths;
    for (const QString& a : attachments)
        paths << ws.file(a);

    QStringList files;
    bool ok = false;
    // One run per letter, and at least one, so a cancelled row still opens the dialog once. files
    // is cleared each time, so only the last letter's result is compared.
    for (int i = 0; i < qMax(letters, 1); ++i) {
        // The handler runs when RunLetterDialog shows the dialog. It fills the dialog, presses
        // start or cancel, and returns the dialog's result as the modal answer.
        dialogs::QueueHandler("TFormLetter", [&](QDialog* d) {
            auto* f = static_cast<TFormLetter*>(d);
            fill(f, 0, "Тема", paths, "Текст");
            (letters ? f->btnStart : f->btnCancel)->click();
            return d->result();
        });
        files.clear();
        ok = RunLetterDialog(files);
    }

    QCOMPARE(ok, made);
    QStringList expected;
    for (const QString& s : sent)
        expected << "./Let/" + expand(s);
    QCOMPARE(files, expected);
    // The packer's command line names a work folder of its own.
    QStringList shown = shownTexts();
    for (QString& s : shown)
        s.replace(QRegularExpression("/\\.~pelmar-[^/]+/"), "/.~pelmar-*/");
    if (letters > 1)
        shown = shown.mid(shown.size() / letters);
    QStringList staged;
    // The command line names the staged copies in attachment order, then letter.txt. A dropped
    // gone.txt is not staged.
    for (const QString& a : attachments)
        if (!a.endsWith("gone.txt"))
            staged << "./Let/.~pelmar-*/" + ExtractFileName(a);
    staged << "./Let/.~pelmar-*/letter.txt";
    // The stem comes from the last file handed on, the letter head: "{d}_2.txt" gives "{d}_2", so
    // the command names "./Let/{d}_2.rar".
    const QString stem = files.isEmpty() ? QString() : ExtractFileName(files.last()).section('.', 0, 0);
    const QString cmd = "rar a -ep ./Let/" + stem + ".rar " + staged.join(' ');
    for (QString& m : message)
        m = expand(m).replace("{cmd}", cmd).replace("{work}", "./Let/.~pelmar-*/");
    QCOMPARE(shown, message);

    QStringList leftExpanded;
    for (const QString& l : left)
        leftExpanded << expand(l);
    QCOMPARE(filesOf(ws.file("Let")), leftExpanded);
    for (const QString& c : content) {
        const QString where = expand(c.section('=', 0, 0));
        const QString text = expand(c.section('=', 1));
        // A ".rar:" entry reads a member from the archive in Let; any other entry names a file
        // relative to the workspace. Both are decoded from Windows-1251.
        if (where.contains(".rar:"))
            QCOMPARE(pelmartest::fromCp1251(member(ws.readBytes("Let/" + where.section(':', 0, 0)), where.section(':', 1))),
                     text);
        else
            QCOMPARE(pelmartest::fromCp1251(ws.readBytes(where)), text);
    }
    // The user's files are only read.
    for (const auto& [name, bytes] : originals)
        QCOMPARE(ws.readBytes(name), bytes);
    // whatever is handed on is there
    for (const QString& f : files)
        QVERIFY2(QFile::exists(f), qPrintable(f));
}

void TestLetterDlg::lettersOverFtp()
{
    // Two letters of one day, each with a "report.txt" from each of two
    // folders, on a machine without the packer, sent as the letter command
    // sends them: every file reaches the supplier and the archive folder
    // under a name of its own, and the user's files stay as they were.
    Workspace ws;
    for (const char* dir : {"Let", "LetArc", "ftp/letters"})
        ws.mkdir(dir);
    ws.writeBytes("x/report.txt", "from x");
    ws.writeBytes("y/report.txt", "from y");
    pelmartest::FtpServer server;
    pelmartest::FtpServer::Options options;
    // The server's root is ws/ftp, so the supplier's "letters" folder is ws/ftp/letters.
    options.root = ws.file("ftp");
    QVERIFY2(server.start(options), qPrintable(server.error()));
    ws.writeIni({"[FTPInet]", "Host=127.0.0.1", QString("Port=%1").arg(server.port()), "User=buyer",
                 "Password=" + ScramblePassword("secret"), "Passive=1", "[Client]", "Customer=123;", "[Letter]",
                 "TypeLink=1", "FTPDir=letters", "LocalDir=.\\Let\\", "LocalArcDir=.\\LetArc\\"});
    // With no packer, each letter is sent as its head and two copies.
    PackerOnPath noPacker({});
    const QStringList reports{ws.file("x/report.txt"), ws.file("y/report.txt")};

    for (int letter = 1; letter <= 2; ++letter) {
        dialogs::QueueHandler("TFormLetter", [&](QDialog* d) {
            auto* f = static_cast<TFormLetter*>(d);
            fill(f, 0, "Отчёты", reports, QString("Письмо %1").arg(letter));
            f->btnStart->click();
            return d->result();
        });
        QStringList files;
        QVERIFY(RunLetterDialog(files));
        QList<TLoadFiles*> jobs;
        // The files handed on become letter jobs on the FTP channel.
        BuildTransferJobs(jobs, tkLetter, chFtpInet, &files, QDate::currentDate());
        dialogs::QueueHandler("TLinkFTP", [](QDialog* d) {
            auto* dlg = static_cast<TLinkFTP*>(d);
            // The handler activates the transfer window, starts it directly and returns its
            // result.
            dlg->FormActivate();
            dlg->btnStartClick();
            return dlg->result();
        });
        const LinkFtpResult r = RunLinkFtp(jobs, false);
        QList<int> statuses;
        for (const TLoadFiles* j : jobs)
            statuses << j->Status;
        qDeleteAll(jobs);
        QCOMPARE(r.modalResult, 1);
        // Three jobs per letter, the head and two copies, each with status 1.
        QCOMPARE(statuses, QList<int>({1, 1, 1}));
    }

    const QString d = dayStem(123);
    // The sorted names of both letters: the second letter's "_2" prefix and the second report's
    // "_2" combine into "_2_report_2.txt".
    const QStringList names{d + ".txt",   d + "_2.txt",      d + "_2_report.txt",
                            d + "_2_report_2.txt", d + "_report.txt", d + "_report_2.txt"};
    QCOMPARE(filesOf(ws.file("ftp/letters")), names);
    QCOMPARE(filesOf(ws.file("LetArc")), names);
    // Sent files are moved out of Let into LetArc, so Let ends up empty.
    QCOMPARE(filesOf(ws.file("Let")), QStringList());
    for (const QString& where : {QString("ftp/letters/"), QString("LetArc/")}) {
        QCOMPARE(ws.readBytes(where + d + "_report.txt"), QByteArray("from x"));
        QCOMPARE(ws.readBytes(where + d + "_2_report_2.txt"), QByteArray("from y"));
        QVERIFY(pelmartest::fromCp1251(ws.readBytes(where + d + ".txt")).endsWith("Письмо 1\r\n"));
        QVERIFY(pelmartest::fromCp1251(ws.readBytes(where + d + "_2.txt")).endsWith("Письмо 2\r\n"));
    }
    // Each letter's head names the attachments as the supplier received them.
    for (const QString& letter : {d + ".txt", d + "_2.txt"}) {
        QStringList attached;
        // Attachment lines in the head start with seven spaces; only their bare names are
        // compared.
        for (const QString& line : pelmartest::fromCp1251(ws.readBytes("ftp/letters/" + letter)).split("\r\n"))
            if (line.startsWith("       "))
                attached << ExtractFileName(line.trimmed());
        // chopped(4) removes ".txt", leaving the letter's own prefix.
        const QString stem = letter.chopped(4);
        QCOMPARE(attached, QStringList({stem + "_report.txt", stem + "_report_2.txt"}));
    }
    QCOMPARE(ws.readBytes("x/report.txt"), QByteArray("from x"));
    QCOMPARE(ws.readBytes("y/report.txt"), QByteArray("from y"));
}

// A letter made without the packer, the program killed at each step on the
// disk: after the next start's sweep the letters folder holds the whole
// letter or nothing of it.
void TestLetterDlg::killedLetterIsWholeOrAbsent_data()
{
    QTest::addColumn<int>("steps"); // steps on the disk before the kill; -1: not killed
    QTest::newRow("not killed") << -1;
    // Kill points from 0 to 12 disk steps, thirteen rows besides the one that is not killed.
    for (int steps = 0; steps <= 12; ++steps)
        QTest::addRow("killed after %d steps", steps) << steps;
}

void TestLetterDlg::killedLetterIsWholeOrAbsent()
{
    QFETCH(int, steps);
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=123;", "[Letter]", "TypeLink=1", "LocalDir=.\\Let", "LocalArcDir=.\\LetArc"});
    ws.mkdir("Let");
    ws.mkdir("LetArc");
    ws.writeText("docs/a.txt", "строка\n");
    ws.writeBytes("docs/b.doc", "doc");
    PackerOnPath noPacker({});
    dialogs::QueueHandler("TFormLetter", [&](QDialog* d) {
        auto* f = static_cast<TFormLetter*>(d);
        fill(f, 0, "Тема", {ws.file("docs/a.txt"), ws.file("docs/b.doc")}, "Текст");
        // The limit is set after filling, so only the letter's own disk steps count.
        filechange::testing::StopAfter(steps);
        f->btnStart->click();
        return d->result();
    });
    QStringList files;
    const bool made = RunLetterDialog(files);
    // Stopped tells whether the limit was reached. The limit is then cleared so that later slots
    // write freely.
    const bool killed = filechange::testing::Stopped();
    filechange::testing::StopAfter(-1);
    // A killed run must not report a made letter, and a run that was not killed must.
    QCOMPARE(made, !killed);
    // The sweep does what the next start does with what was left in the workspace.
    SweepWorkspace(IniPath);

    const QString d = dayStem(123);
    const QStringList whole{d + ".txt", d + "_a.txt", d + "_b.doc"};
    const QStringList left = filesOf(ws.file("Let"));
    if (!killed)
        QCOMPARE(left, whole);
    // Killed or not, Let may hold only the whole letter or nothing of it.
    QVERIFY2(left.isEmpty() || left == whole, qPrintable(left.join('|')));
    if (left == whole) {
        QCOMPARE(pelmartest::fromCp1251(ws.readBytes("Let/" + d + "_a.txt")), QString("строка\r\n"));
        QVERIFY(pelmartest::fromCp1251(ws.readBytes("Let/" + d + ".txt")).endsWith("Сообщение : \r\nТекст\r\n"));
    }
}

void TestLetterDlg::letterNotMade_data()
{
    QTest::addColumn<QByteArray>("packer"); // the stand-in on PATH; empty: no packer at all
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("failingSync"); // the copy whose sync fails; empty: none
    QTest::addColumn<QString>("told");        // "{ws}" is the workspace, "{d}" the letter's name

    // %1 is the target of the copy: a work-folder path when packing, the letter-named copy
    // otherwise.
    const QString copy = "Не удалось скопировать файл {ws}/docs/b.doc в ./Let/%1: ошибка записи на диск.";
    const QString encoding = "Символ \"✓\" (U+2713) нельзя записать в кодировке Windows-1251.";
    QTest::newRow("packed, an attachment's copy fails")
        << kFakeRar << "Тема" << "b.doc" << copy.arg(".~pelmar-*/b.doc");
    QTest::newRow("unpacked, an attachment's copy fails")
        << QByteArray() << "Тема" << "b.doc" << copy.arg("{d}_b.doc");
    // "✓" has no Windows-1251 code, so the head cannot be written.
    QTest::newRow("packed, a subject Windows-1251 cannot hold") << kFakeRar << "Тема ✓" << "" << encoding;
    QTest::newRow("unpacked, a subject Windows-1251 cannot hold") << QByteArray() << "Тема ✓" << "" << encoding;
}

void TestLetterDlg::letterNotMade()
{
    QFETCH(QByteArray, packer);
    QFETCH(QString, topic);
    QFETCH(QString, failingSync);
    QFETCH(QString, told);
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=123;", "[Letter]", "LocalDir=.\\Let", "LocalArcDir=.\\LetArc"});
    ws.mkdir("Let");
    ws.mkdir("LetArc");
    ws.writeText("docs/a.txt", "строка\n");
    ws.writeBytes("docs/b.doc", "doc");
    PackerOnPath path(packer);
    pelmartest::FaultyFileSystem fs;
    // The sync of the copy with that name fails with EIO.
    if (!failingSync.isEmpty())
        fs.Failing(faults::Call::FileSync, failingSync, EIO);

    const TLetter letter{"Менеджер", topic, {"Текст"}, {ws.file("docs/a.txt"), ws.file("docs/b.doc")}};
    // MakeLetter runs without the dialog, and the fixed day gives the name 00123l061 (customer
    // 123, day 61).
    const TLetterMade made = MakeLetter(letter, QDate(2024, 3, 1), "Отправка письма");

    QCOMPARE(made.Files, QStringList());
    // Exactly one notice tells why.
    QCOMPARE(made.Told.Notices().size(), 1);
    const TNotice& notice = made.Told.Notices().first();
    QString text = notice.Text;
    text.replace(QRegularExpression("/\\.~pelmar-[^/]+/"), "/.~pelmar-*/");
    QCOMPARE(text, QString(told).replace("{ws}", ws.path()).replace("{d}", "00123l061"));
    // the standard error box
    QVERIFY(notice.Kind == TNotice::Box::Application);
    QCOMPARE(notice.Caption, ApplicationTitle());
    QCOMPARE(notice.Flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    // nothing of the letter is left, and the user's files are as they were
    QCOMPARE(filesOf(ws.file("Let")), QStringList());
    QCOMPARE(ws.readBytes("docs/b.doc"), QByteArray("doc"));
}

PELMAR_TEST_MAIN(TestLetterDlg)
#include "tst_letterdlg.moc"
