// The letter dialog: the letter file byte for byte, choosing and removing
// attachments, and packing the letter with a stand-in "rar" on PATH, without
// one, and with one that fails: whatever happens, the letter and its
// attachments stay, and only files that are there are handed on for upload.

#include "exchange/exchangedialogs.h"
#include "exchange/filehelpers.h"
#include "exchange/letterdlg.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

using pelmartest::shownTexts;
using pelmartest::Workspace;

namespace {

// A stand-in packer: records its arguments next to itself and appends the
// names of the files it is given to the archive, after checking they exist.
const QByteArray kFakeRar = "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > \"${0%/*}/args.txt\"\n"
                            "arc=\"$3\"; shift 3\n"
                            "for f in \"$@\"; do [ -f \"$f\" ] || exit 10; echo \"${f##*/}\" >> \"$arc\"; done\n";
const QByteArray kFailingRar = "#!/bin/sh\nexit 9\n";

// PATH holds only a folder of our own while the object lives: the stand-in
// packer, or nothing at all.
class PackerOnPath {
public:
    explicit PackerOnPath(const QByteArray& script) : m_old(qgetenv("PATH"))
    {
        if (!script.isEmpty()) {
            QFile f(m_dir.filePath("rar"));
            if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
                qFatal("cannot write the stand-in packer");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~PackerOnPath() { qputenv("PATH", m_old); }
    // The packer's arguments, or an empty list when it did not run.
    QStringList arguments() const
    {
        QFile f(m_dir.filePath("args.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

QString archiveName(int customer)
{
    return QString::asprintf("./Let/%05dl%03d.rar", customer, DayOfYear(QDate::currentDate()));
}

// Fills the dialog: recipient role, subject, attachments (chosen through the
// open dialog) and text.
void fill(TFormLetter* f, int role, const QString& topic, const QStringList& attachments, const QString& text)
{
    f->cbAddress->setCurrentIndex(role);
    f->editTopic->setText(topic);
    for (const QString& a : attachments) {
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
    const bool sel = row >= 0 && f.ListBox1->item(row)->isSelected();
    return {names, sel ? row : -1, f.Memo1->toPlainText(), f.StatusBar1->currentMessage(), f.btnStart->isEnabled()};
}

} // namespace

class TestLetterDlg : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void letterFile_data();
    void letterFile();
    void editing_data();
    void editing();
    void packing_data();
    void packing();
};

void TestLetterDlg::letterFile_data()
{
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
    ws.writeIni({"[Client]", "Customer=123;Аптека;", "[Letter]", "LocalDir=.\\Let"});
    ws.mkdir("Let");
    ws.writeText("docs/a.txt", "строка\n");
    ws.writeBytes("docs/b.doc", "doc");
    PackerOnPath packer(kFakeRar);

    TFormLetter f;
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
    QCOMPARE(shownTexts(), QStringList());
    const QString expected = lines.join("\r\n").replace("{ws}", ws.path()) + "\r\n";
    QCOMPARE(ws.readBytes("Let/letter.txt"), pelmartest::toCp1251(expected));
    QCOMPARE(f.Files(), QStringList{archiveName(123)});
    QCOMPARE(QString::fromUtf8(ws.readBytes(archiveName(123))).split('\n', Qt::SkipEmptyParts), members);
    // the packer stores the members without their folders
    QCOMPARE(packer.arguments().mid(0, 2), QStringList({"a", "-ep"}));
    QStringList packed = paths;
    packed << ws.file("Let/letter.txt");
    QCOMPARE(packer.arguments().mid(3), packed);
}

void TestLetterDlg::editing_data()
{
    // Steps: "add:<file>" chooses a file ("add:" cancels the choice), "del",
    // "select:<row>", "type:<text>".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("status"); // "{ws}" is the workspace
    QTest::addColumn<bool>("start");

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
    QTest::newRow("an unreadable attachment stays, the status tells")
        << QStringList{"add:a.txt", "add:gone.txt"} << QStringList{"a.txt", "gone.txt"} << 1 << ""
        << "Невозможно открыть файл {ws}/gone.txt" << true;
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
        const QString arg = step.section(':', 1);
        if (step.startsWith("add:")) {
            dialogs::QueueFileAnswer(arg.isEmpty() ? QString() : ws.file(arg));
            f.btnAdd->click();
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
    QTest::addColumn<QByteArray>("packer"); // the stand-in on PATH; empty: no packer at all
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("letterDir");
    QTest::addColumn<int>("letters");        // sent one after the other; 0: cancelled
    QTest::addColumn<QStringList>("sent");   // what the letter command gets; "{arc}", "{ws}"
    QTest::addColumn<QString>("message");    // "{cmd}" the packer's command line
    QTest::addColumn<QByteArray>("archive"); // afterwards ("-" none); "older\n" is also there before

    const QStringList loose{"{ws}/docs/a.txt", "{ws}/docs/b.doc", "./Let/letter.txt"};
    QTest::newRow("packed: the archive alone is sent")
        << kFakeRar << "123;" << ".\\Let" << 1 << QStringList{"{arc}"} << ""
        << QByteArray("a.txt\nb.doc\nletter.txt\n");
    QTest::newRow("a second letter of the day goes into the same archive")
        << kFakeRar << "123;" << ".\\Let" << 2 << QStringList{"{arc}"} << ""
        << QByteArray("a.txt\nb.doc\nletter.txt\na.txt\nb.doc\nletter.txt\n");
    QTest::newRow("no packer: the launch error, the loose files are sent")
        << QByteArray() << "123;" << ".\\Let" << 1 << loose << "Ошибка #2 при выполнении команды \"{cmd}\""
        << QByteArray("-");
    QTest::newRow("the packer fails: its code, the older archive stays, the loose files are sent")
        << kFailingRar << "123;" << ".\\Let" << 1 << loose << "Ошибка #9 при выполнении команды \"{cmd}\""
        << QByteArray("older\n");
    QTest::newRow("customer code not a number: nothing packed, the loose files are sent")
        << kFakeRar << "12a;" << ".\\Let" << 1 << loose << "'12a' - недопустимое целое значение." << QByteArray("-");
    QTest::newRow("letter file not written: the attachments alone are sent")
        << kFakeRar << "123;" << ".\\NoSuch" << 1 << QStringList{"{ws}/docs/a.txt", "{ws}/docs/b.doc"}
        << "Не найден каталог {ws}/NoSuch." << QByteArray("-");
    QTest::newRow("cancelled: nothing written, nothing sent")
        << kFakeRar << "123;" << ".\\Let" << 0 << QStringList() << "" << QByteArray("-");
}

void TestLetterDlg::packing()
{
    QFETCH(QByteArray, packer);
    QFETCH(QString, customer);
    QFETCH(QString, letterDir);
    QFETCH(int, letters);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);
    QFETCH(QByteArray, archive);
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=" + customer, "[Letter]", "TypeLink=1", "LocalDir=" + letterDir});
    ws.mkdir("Let");
    ws.writeText("docs/a.txt", "строка\n");
    ws.writeBytes("docs/b.doc", "doc");
    const QString arc = archiveName(123);
    if (archive == "older\n")
        ws.writeBytes(arc, archive);
    PackerOnPath path(packer);
    const QStringList attachments{ws.file("docs/a.txt"), ws.file("docs/b.doc")};

    QStringList files;
    bool ok = false;
    for (int i = 0; i < qMax(letters, 1); ++i) {
        dialogs::QueueHandler("TFormLetter", [&](QDialog* d) {
            auto* f = static_cast<TFormLetter*>(d);
            fill(f, 0, "Тема", attachments, "Текст");
            (letters ? f->btnStart : f->btnCancel)->click();
            return d->result();
        });
        files.clear();
        ok = RunLetterDialog(files);
    }

    QCOMPARE(ok, letters > 0);
    for (QString& s : sent)
        s.replace("{arc}", arc).replace("{ws}", ws.path());
    QCOMPARE(files, sent);
    const QString cmd = "rar a -ep " + arc + " " + attachments.join(' ') + " ./Let/letter.txt";
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList()
                                             : QStringList{message.replace("{cmd}", cmd).replace("{ws}", ws.path())});
    // Nothing is lost: the attachments are untouched, a written letter stays,
    // an archive is only there when packing succeeded (or was there before),
    // and no work copy is left behind.
    QCOMPARE(ws.readBytes("docs/b.doc"), QByteArray("doc"));
    QCOMPARE(ws.readBytes("docs/a.txt"), pelmartest::toCp1251("строка\r\n"));
    QCOMPARE(QFile::exists(ws.file("Let/letter.txt")), letters > 0 && letterDir == ".\\Let");
    if (archive == "-")
        QVERIFY(!QFile::exists(ws.file(arc)));
    else
        QCOMPARE(ws.readBytes(arc), archive);
    QCOMPARE(QDir(ws.file("Let")).entryList(QDir::Hidden | QDir::Files).filter(".~"), QStringList());
    // whatever is handed on for upload is there
    for (const QString& f : files)
        QVERIFY2(QFile::exists(f), qPrintable(f));
}

PELMAR_TEST_MAIN(TestLetterDlg)
#include "tst_letterdlg.moc"
