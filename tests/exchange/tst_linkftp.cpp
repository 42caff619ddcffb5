// The FTP exchange dialog against a live FTP server on loopback holding the
// supplier's folders: receiving the price list and documents, sending orders
// and settings files, over both roads, and what stays where when the server
// refuses, dies or the user cancels.

#include "demoworkspace.h"
#include "testfiles.h"
#include "transferjobs.h"
#include "exchange/ftpservers.h"
#include "exchange/joblist.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "exchange/winehttp.h"
#include "platform/dialogs.h"
#include "platform/ftpclient.h"
#include "platform/msgbox.h"
#include "settings/scrambler.h"
#include "servers.h"
#include "testsupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <sys/stat.h>

using pelmartest::FtpServer;
using pelmartest::hiddenFiles;
using pelmartest::Workspace;

namespace {

const QString kReminder = " Не забудьте отключиться от удаленного сервера.";
const QString kEnded = "Обмен файлами завершён." + kReminder;

// Builds the success text for a receiving run. A count is put in only when n is above 1, with a
// trailing space, so received(1) has no number and received(3) carries "3 " before the noun. The
// shared reminder sentence follows.
QString received(int n)
{
    return QString("Приём %1файлов успешно завершён.").arg(n > 1 ? QString::number(n) + " " : "") + kReminder;
}

// Starts with CRLF so it reads as a new line when appended to kEnded. names is the comma-separated
// list the rows give, e.g. "WARES.ZIP, 00123*.*" when the price list and the documents mask both
// failed.
QString notReceived(const QString& names)
{
    return "\r\nНе получены файлы : " + names;
}

// Same scheme as received() for uploads: sent(1) has no count, sent(3) inserts "3 ", and kReminder
// closes the text.
QString sent(int n)
{
    return QString("Передача %1файлов успешно завершена.").arg(n > 1 ? QString::number(n) + " " : "") + kReminder;
}

// What the user is told of an order the server refused to rename and to
// delete: its part is its only copy there.
QString partKept(const QString& order)
{
    // Names the leftover as "~pelmar-" + order + ".part". The leftovers rows look for that same
    // name under ftp/orders in their present and absent lists.
    return "Ваш заказ " + order + " не отправлен: сервер не разрешает переименовать файл и удалить его копию. "
           "Копия осталась на сервере под именем ~pelmar-" + order + ".part, поставщик её не читает. Заказ остался "
           "в папке заказов. При следующей отправке он будет передан сразу под своим именем.";
}

// ... of an order whose incomplete copy the server keeps under its name.
QString incompleteKept(const QString& order, const QString& reason)
{
    // reason is put in mid-sentence, so callers pass a lower-case fragment. That is why
    // kQuotaInSentence exists next to the capitalised kQuota, which starts a memo line.
    return "Ваш заказ " + order + " не отправлен: " + reason + ". Заказ остался в папке заказов. На сервере осталась "
           "неполная копия под именем " + order + ", удалить её сервер не разрешает. Сообщите поставщику, что файл "
           + order + " на сервере неполный.";
}

// Capitalised quota reason as it opens a memo line after "Причина: " or after the upload error
// prefix on the direct road.
const QString kQuota = "На сервере нет места для файла: превышена выделенная квота";
// Same wording as kQuota in lower case, for insertion into incompleteKept's sentence.
const QString kQuotaInSentence = "на сервере нет места для файла: превышена выделенная квота";

// A path below the workspace whose names are in Windows-1251 on the disk.
QByteArray rawPath(const Workspace& ws, const QString& path)
{
    // Joins the workspace path, encoded by QFile::encodeName, with the Windows-1251 bytes of the
    // relative part. The result is a byte path handed straight to POSIX mkdir, fopen and stat, so
    // Qt's own file-name decoding plays no part in names that are not valid in the local encoding.
    return QFile::encodeName(ws.path()) + '/' + pelmartest::toCp1251(path);
}

// Checks a Windows-1251 name without going through QFile, which could not name it. Any stat
// failure, not only a missing file, counts as absent.
bool rawExists(const Workspace& ws, const QString& path)
{
    struct stat st;
    return ::stat(rawPath(ws, path).constData(), &st) == 0;
}

// The buyer's INI file: FTP over the Internet to the loopback server, and
// the supplier's folders: price list, documents "d" + buyer code, update,
// orders (settings files go there too).
void writeBaseIni(const Workspace& ws, int port)
{
    // The INI is written after the server starts, because the Port line takes the port the server
    // got. Customer 00123 matches the documents folder d00123 and the 00123 masks in the rows.
    // Order and Ini share FTPDir=orders, which is why ordersSent expects the settings file under
    // ftp/orders. Rows override single keys afterwards through "ini:" setup lines.
    ws.writeIni({"[Connect]", "In=1", "Out=1", "[FTPInet]", "Host=127.0.0.1", QString("Port=%1").arg(port),
                 "User=buyer", "Password=" + ScramblePassword("secret"), "Passive=1", "[Client]",
                 "Customer=00123;Аптека №1;", "[PriceList]", "FTPDir=private", "FileName=WARES.ZIP", "LocalDir=.\\",
                 "[Docs]", "FTPDir=d00123", "LocalDocDir=.\\Doc\\", "LocalDocArcDir=.\\DocArc\\", "[Update]",
                 "FTPDir=update", "LocalDir=.\\Update\\", "Version=4107", "LastVersion=4108", "[Order]",
                 "FTPDir=orders", "LocalOrdDir=.\\Ord\\", "LocalOrdArcDir=.\\OrdArc\\", "[Ini]", "FTPDir=orders",
                 "LocalDir=.\\Ini\\"});
}

// The set-up lines (see pelmartest::ApplySetup; paths under "ftp/" are on
// the server) for before the INI file is written, or with ini set the
// "ini:Section/Key=value" lines for after it, passwords scrambled.
QStringList setupLines(const QStringList& setup, bool ini)
{
    // One pass keeps either the plain lines or the "ini:" lines, chosen by comparing
    // startsWith("ini:") with ini. Example: {"ini:FTPInet/Password=guess", "Doc/old.txt=old"}
    // gives {"Doc/old.txt=old"} for ini false, and for ini true the password line with "guess"
    // scrambled.
    QStringList out;
    for (const QString& line : setup) {
        if (line.startsWith("ini:") != ini)
            continue;
        // path is the text before the first '=', e.g. "ini:FTPInet/Password". Its part after the
        // first '/' is "Password", which is what the next test matches. line.section('=', 1) keeps
        // everything after the first '=', so a value that itself holds '=' stays whole.
        const QString path = line.section('=', 0, 0);
        // Only a key named exactly Password, in any section, is scrambled. This matches how
        // writeBaseIni stores the password with ScramblePassword.
        if (ini && path.section('/', 1) == "Password")
            out << path + "=" + ScramblePassword(line.section('=', 1));
        else
            out << line;
    }
    return out;
}

// Collects what one dialog run left behind. caption, statusText, memo, openAfterRun and
// cancelOffered are filled inside the handler while the dialog exists. result, statuses and
// messages are filled after RunLinkFtp returns.
struct RunOutcome {
    // modalResult reported by RunLinkFtp; the data rows expect 1 for OK and 2 for Cancel.
    int result = 0;
    bool openAfterRun = false; // the run ended without a result: the user cancels
    // Read only when openAfterRun is set, and before the handler itself presses Cancel, so it
    // tells whether the waiting dialog offered Cancel to the user.
    bool cancelOffered = false;
    QString caption;
    QString statusText;
    // Whole memo text; exchange() splits it on '\n' and looks for a "memo:" note as one complete
    // line.
    QString memo;
    // One entry per job in list order, read after the dialog closed. In the rows, 1 goes with a
    // finished row, 2 with a failed one and 0 with one that did not run.
    QList<int> statuses;
    // Everything pelmartest::shownTexts holds after the run, in the order the rows list them, e.g.
    // a move failure before kEnded.
    QStringList messages;
    // Filled only by the "watch" action with job 0's Status at each transaction start. exchange()
    // requires every entry to be 0.
    QList<int> marksWhileRunning;
};

// Shows the dialog through the exchange commands' entry. Under test the
// handler plays the user: "" presses Start, "untick=N" first unticks row N,
// "cancel" presses Cancel once the first bytes arrived, "shorten=path" cuts
// the server's copy after the first transfer, "kill" ends the server
// there, "watch" notes the first row's mark whenever a transfer starts,
// stallSeconds (when not 0) is how long the dialog waits for a silent line,
// "exec" shows the
// dialog and leaves the start to [Connect] AutoStart. A run that ends
// without a result is cancelled afterwards, as the user would.
RunOutcome runDialog(QList<TLoadFiles*>& jobs, const QString& action, FtpServer* server, int stallSeconds)
{
    // The handler below captures out by reference. It is filled while RunLinkFtp runs and is
    // returned after it, so out outlives every use.
    RunOutcome out;
    // The handler is keyed by the dialog's class name. It plays the user and returns the dialog's
    // result code.
    dialogs::QueueHandler("TLinkFTP", [&](QDialog* d) {
        // The static_cast relies on the handler being queued for "TLinkFTP" only.
        auto* dlg = static_cast<TLinkFTP*>(d);
        // stallSeconds is 0 unless the row has "stall=N". With 0, both clients keep their own
        // timeouts. Otherwise the stall and connect timeouts are set alike, e.g. 2 seconds for the
        // lost-reply rows.
        if (stallSeconds > 0) {
            // a line that brings nothing for so long is down
            dlg->NMFTP1->StallTimeout = dlg->NMFTP1->ConnectTimeout = stallSeconds;
            // FMyFTP is checked for null before use, unlike NMFTP1.
            if (dlg->FMyFTP)
                dlg->FMyFTP->StallTimeout = dlg->FMyFTP->ConnectTimeout = stallSeconds;
        }
        // Takes caption, status bar message and memo after the run ended, on both the exec and the
        // direct path, so they show the final state.
        auto record = [&] {
            out.caption = dlg->windowTitle();
            out.statusText = dlg->StatusBar()->currentMessage();
            out.memo = dlg->Memo()->toPlainText();
        };
        // "exec" runs the real modal loop; the rows that use it set [Connect] AutoStart=1 so the
        // dialog starts on its own.
        if (action == "exec") {
            // a run that never ends fails the test instead of hanging it
            QTimer::singleShot(60000, dlg, [dlg] { dlg->reject(); });
            // This path returns right away, so openAfterRun and cancelOffered stay false, as the
            // two "exec" rows expect.
            const int r = dlg->exec();
            record();
            return r;
        }
        // The dialog is not shown through exec here, so FormActivate is called by hand before any
        // grid click and before Start.
        dlg->FormActivate();
        // Column 0 is the tick column, as jobGrid shows. For "untick=1" the second row is cleared
        // before Start.
        if (action.startsWith("untick="))
            dlg->StringGrid1Click(action.section('=', 1).toInt(), 0);
        // The row's path, e.g. "ftp/orders/00123z001.txt", is resolved against the process's
        // current directory.
        if (action.startsWith("shorten=")) {
            // the server keeps only part of the file once the upload is over
            const QString path = QDir::current().filePath(action.section('=', 1));
            // The connection is held in a shared_ptr so the lambda can disconnect itself. Only the
            // first transactionStop cuts the file, and later transfers run untouched.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(dlg->NMFTP1, &FtpClient::transactionStop, dlg, [path, once] {
                QObject::disconnect(*once);
                QFile f(path);
                // Integer halving, e.g. a 45-byte copy becomes 22 bytes. The CheckRemote row then
                // expects the order to stay in Ord with the retry message.
                f.resize(f.size() / 2);
            });
        }
        // Same once-only pattern as "shorten". server belongs to exchange(), which keeps it alive
        // until after runDialog returns.
        if (action == "kill") {
            // the server dies once the first transfer is over
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(dlg->NMFTP1, &FtpClient::transactionStop, dlg, [server, once] {
                QObject::disconnect(*once);
                server->kill();
            });
        }
        // Never disconnected, so a mark is noted at each transfer start of the run, not only the
        // first.
        if (action == "watch")
            QObject::connect(dlg->NMFTP1, &FtpClient::transactionStart, dlg,
                             [dlg, &out] { out.marksWhileRunning << dlg->JobAt(0)->Status; });
        // One flag shared by both packet signals, so only the first packet in either direction
        // schedules Cancel.
        if (action == "cancel") {
            auto once = std::make_shared<bool>(true);
            auto press = [dlg, once](qint64, qint64) {
                if (!*once)
                    return;
                *once = false;
                // The zero-delay timer defers the click to the event loop, so btnCancelClick does
                // not run inside the client's own packet signal.
                QTimer::singleShot(0, dlg, [dlg] { dlg->btnCancelClick(); });
            };
            // Both directions are watched because the cancel rows cover a download (the price
            // list) and an upload (an order).
            QObject::connect(dlg->NMFTP1, &FtpClient::packetReceived, dlg, press);
            QObject::connect(dlg->NMFTP1, &FtpClient::packetSent, dlg, press);
        }
        // The state read next is taken once btnStartClick has returned.
        dlg->btnStartClick();
        record();
        // A ModalResult of 0 means the run left the dialog open. The rows expect this for a failed
        // middle row, an unticked row, a refused login or connection, and the partKept case.
        out.openAfterRun = dlg->ModalResult() == 0;
        if (out.openAfterRun) {
            // Read before the click below, which disables the button.
            out.cancelOffered = dlg->CancelButton()->isEnabled();
            dlg->btnCancelClick();
        }
        // dlg->result() is taken after the Cancel click, so an open dialog reports Cancel (2), as
        // those rows expect.
        return dlg->result();
    });
    // jobs remain the caller's, so their Status values can be read after the dialog is gone.
    out.result = RunLinkFtp(jobs, false).modalResult;
    for (const TLoadFiles* j : jobs)
        out.statuses << j->Status;
    // Messages shown during the run are read after it, so message boxes raised mid-run are
    // included.
    out.messages = pelmartest::shownTexts();
    return out;
}

} // namespace

// Qt Test class. exchange and remotePath are data-driven through their _data functions, and
// jobGrid and emptyJobList drive the dialog directly.
class TestLinkFtp : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each data row, so resetHooks runs ahead of
    // every exchange row.
    void init() { pelmartest::resetHooks(); }

    void exchange_data();
    void exchange();
    void jobGrid();
    void emptyJobList();
    void remotePath_data();
    void remotePath();
};

void TestLinkFtp::exchange_data()
{
    // Lines starting "cp1251" or "known:" are handled by exchange() itself. "ini:" lines are
    // applied after the INI is written, and the rest go to pelmartest::ApplySetup before the
    // server starts.
    QTest::addColumn<QStringList>("setup");
    // "", or ";"-separated: "die=N", "throttle=N", "locked=folder", "refuse=COMMAND,...", "size=N" (every
    // SIZE says N), "codepage=cp1251" (names in it, no UTF8 in FEAT), "human" (LIST sizes as "1.0K"),
    // "autorename" (an upload onto a name in use lands as NAME.1), "421" (every connection refused),
    // "quota=N" (the server holds N bytes in all), "quotareply=TEXT" (its reply beyond), "cut=N" (the line
    // cut once after N data bytes), "drop=COMMAND PREFIX" (one reply never sent, the line cut instead),
    // "reply=COMMAND=TEXT" (answered so), "raw" (names are the disk's bytes), "noutf8" (no UTF8 in FEAT),
    // "featprefixed" (FEAT lines as "211-X"), "folderfirst=NAME" (a folder line first in LIST), "stall=N"
    // (the dialog waits N seconds for a silent line). Set-up lines "cp1251dir:path" and
    // "cp1251:path=text" make names in Windows-1251 on the disk, "known:norename" records before the run
    // that the server refuses renaming; "cp1251:path" in present and absent names such a path.
    QTest::addColumn<QString>("peer");
    // Passed to BuildJobs. "1:a,b" makes one job per listed order, which is why sendOrders yields
    // three statuses. A plain number can stand for several rows: "10" gives two jobs and "74"
    // three in the rows below.
    QTest::addColumn<QStringList>("build"); // "kinds" or "kinds:file,file"
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");     // 1 OK, 2 Cancel
    QTest::addColumn<bool>("openAfterRun");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("note"); // "status:text", "memo:line", "caption:text", "prompt:text" or ""
    // An entry may carry "=text" to check the content, or a "cp1251:" prefix for a name checked by
    // its raw bytes.
    QTest::addColumn<QStringList>("present"); // "path" or "path=text"
    QTest::addColumn<QStringList>("absent");

    // Switches the dialog to the other road. The same rows then run a second time, with the memo
    // and status notes chosen by viaDirect.
    const QStringList direct{"ini:Connect/WinInet=1"};
    // The local WaresCus.txt says "old" and the archive on the server holds it with "new". A
    // success row therefore expects "WaresCus.txt=new".
    const QStringList priceZip{"WaresCus.txt=old", "zip:ftp/private/WARES.ZIP=WaresCus.txt:new"};
    // "@600000" makes a large member, so a server dying, stopping or throttled at 65536 bytes is
    // caught mid-transfer. The old archive must survive, as "WARES.ZIP=old archive" checks.
    const QStringList priceCut{"WaresCus.txt=old", "WARES.ZIP=old archive",
                               "zip:ftp/private/WARES.ZIP=WaresCus.txt:@600000"};
    // Two documents of customer 00123 match the mask, and 00999X0001.txt does not. The old local
    // file is expected to move to DocArc when documents arrive.
    const QStringList docs{"ftp/d00123/00123F0001.txt=f", "ftp/d00123/00123N0001.txt=n",
                           "ftp/d00123/00999X0001.txt=x", "Doc/old.txt=old"};
    // Two orders plus a settings file in Ini, sent by sendOrders' kinds 1 and 128.
    const QStringList orders{"text:Ord/00123z001.txt=!1;01.07.26;Аптека\n1;Анальгин;2;\n",
                             "text:Ord/00123z002.txt=!2;01.07.26;Аптека\n7;Йод;1;\n", "Ini/05141230.ini=s"};
    const QStringList sendOrders{"1:Ord/00123z001.txt,Ord/00123z002.txt", "128:Ini/05141230.ini"};
    // The settings file appears on the server with its content "s" but is not listed in OrdArc,
    // while both orders are.
    const QStringList ordersSent{"ftp/orders/00123z001.txt", "ftp/orders/00123z002.txt", "ftp/orders/05141230.ini=s",
                                 "OrdArc/00123z001.txt", "OrdArc/00123z002.txt"};
    const QStringList ordersGone{"Ord/00123z001.txt", "Ord/00123z002.txt", "Ini/05141230.ini"};
    // A local price list whose header carries today's date in dd.MM.yy form. The AutoStart row
    // that uses it expects no WARES.ZIP download and status 2.
    const QString today = "WaresCus.txt=!" + QDate::currentDate().toString("dd.MM.yy") + ";28.50";

    // Each row below the loop is added twice; the tag prefix keeps the two names apart.
    for (const bool viaDirect : {false, true}) {
        const QStringList road = viaDirect ? direct : QStringList();
        const QString tag = viaDirect ? "direct road: " : "";
        // received(1) and status 1; the archive stays both locally and on the server.
        QTest::newRow(qPrintable(tag + "price list received and unpacked"))
            << road + priceZip << "" << QStringList{"2"} << "" << 1 << false << QList<int>{1}
            << QStringList{received(1)} << "caption:Получение файлов с FTP-сервера"
            << QStringList{"WaresCus.txt=new", "WARES.ZIP", "ftp/private/WARES.ZIP"} << QStringList();
        // DeleteFromFTP removes the two received files from the server. The 00999 file stays there
        // and is not copied, and received(2) counts only the matching pair.
        QTest::newRow(qPrintable(tag + "documents of the buyer received and deleted on the server"))
            << road + docs + QStringList{"ini:Docs/DeleteFromFTP=1"} << "" << QStringList{"4"} << "" << 1 << false
            << QList<int>{1} << QStringList{received(2)} << ""
            << QStringList{"Doc/00123F0001.txt=f", "Doc/00123N0001.txt=n", "DocArc/old.txt=old",
                           "ftp/d00123/00999X0001.txt"}
            << QStringList{"ftp/d00123/00123F0001.txt", "ftp/d00123/00123N0001.txt", "Doc/00999X0001.txt",
                           "Doc/old.txt"};
        // CheckRemote makes the dialog verify each order on the server. sent(3) counts the
        // settings file with the two orders.
        QTest::newRow(qPrintable(tag + "orders and a settings file sent, orders checked on the server"))
            << road + orders + QStringList{"ini:Order/CheckRemote=1"} << "" << sendOrders << "" << 1 << false
            << QList<int>{1, 1, 1} << QStringList{sent(3)} << "caption:Отправка файлов на FTP-сервер"
            << ordersSent << ordersGone;
        // The orders folder cannot be entered, so the order goes to the existing ftp/s0000 folder
        // and is archived locally.
        QTest::newRow(qPrintable(tag + "order folder that cannot be entered: the shared folder"))
            << road + QStringList{"text:Ord/00123z001.txt=o1", "dir:ftp/s0000"} << "locked=orders"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{1} << QStringList{sent(1)}
            << "" << QStringList{"ftp/s0000/00123z001.txt", "OrdArc/00123z001.txt"}
            << QStringList{"ftp/orders/00123z001.txt", "Ord/00123z001.txt"};
        // Without ftp/s0000, the order goes nowhere, not even to the server root. The row fails
        // with kEnded and the order stays in Ord.
        QTest::newRow(qPrintable(tag + "neither the order folder nor the shared one: the order stays"))
            << road + QStringList{"text:Ord/00123z001.txt=o1"} << "locked=orders"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2} << QStringList{kEnded}
            << "" << QStringList{"Ord/00123z001.txt"}
            << QStringList{"OrdArc/00123z001.txt", "ftp/00123z001.txt", "ftp/orders/00123z001.txt"};
        // Nothing runs: the dialog stays open (result 2 after the handler's Cancel), no message
        // box appears, and the status is 0. Only the note differs by road.
        QTest::newRow(qPrintable(tag + "wrong password: nothing runs, the order stays"))
            << road + QStringList{"text:Ord/00123z001.txt=o1", "ini:FTPInet/Password=guess"} << ""
            << QStringList{"1:Ord/00123z001.txt"} << "" << 2 << true << QList<int>{0} << QStringList()
            << (viaDirect ? "memo:Не удалось установить соединение c хостом"
                          : "status:Сервер отклонил имя пользователя или пароль")
            << QStringList{"Ord/00123z001.txt"} << QStringList{"OrdArc/00123z001.txt", "ftp/orders/00123z001.txt"};
        // The server dies after 65536 bytes, inside the 600000-byte second file. The first
        // document is received and deleted on the server; the second and third stay there and are
        // both named as not received. "watch" checks that no mark shows while transfers run.
        QTest::newRow(qPrintable(tag + "server killed during the second of three documents: the row fails"))
            << road + QStringList{"ftp/d00123/00123A0001.txt=a", "big:ftp/d00123/00123B0002.txt=600000",
                                  "ftp/d00123/00123C0003.txt=c", "ini:Docs/DeleteFromFTP=1"}
            << "die=65536" << QStringList{"4"} << "watch" << 1 << false << QList<int>{2}
            << QStringList{kEnded + notReceived("00123B0002.txt, 00123C0003.txt")}
            << (viaDirect ? "" : "memo:00123B0002.txt - файл не получен")
            << QStringList{"Doc/00123A0001.txt=a", "ftp/d00123/00123B0002.txt", "ftp/d00123/00123C0003.txt"}
            << QStringList{"Doc/00123B0002.txt", "Doc/00123C0003.txt", "ftp/d00123/00123A0001.txt"};
        // The order dies mid-upload, so nothing reaches the supplier, neither under its name nor
        // as a finished part, and it stays in Ord.
        QTest::newRow(qPrintable(tag + "server killed during an order's upload: the order stays, none at the supplier"))
            << road + QStringList{"big:Ord/00123z001.txt=600000"} << "die=65536"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2} << QStringList{kEnded}
            << "" << QStringList{"Ord/00123z001.txt"}
            << QStringList{"OrdArc/00123z001.txt", "ftp/orders/00123z001.txt"};
        // The order cannot be moved to OrdArc, so the upload is taken back: neither the named file
        // nor the part remains on the server. "{ws}" is replaced with the workspace path before
        // comparing.
        QTest::newRow(qPrintable(tag + "order folder read-only: the order is taken back and stays"))
            << road + QStringList{"text:Ord/00123z001.txt=o1", "readonly:Ord"} << ""
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2}
            << QStringList{"Файл {ws}/Ord/00123z001.txt не удалось перенести в папку ./OrdArc/: нет доступа. "
                           "Файл не отправлен и остался на месте.",
                           kEnded}
            << "" << QStringList{"Ord/00123z001.txt"}
            << QStringList{"OrdArc/00123z001.txt", "ftp/orders/00123z001.txt", "ftp/orders/~pelmar-00123z001.txt.part"};
        // With DELE refused, the uploaded copy cannot be taken back, so the row counts as sent.
        // The user is told not to send the order again.
        QTest::newRow(qPrintable(tag + "order folder read-only, the server keeps the copy: the order went"))
            << road + QStringList{"text:Ord/00123z001.txt=o1", "readonly:Ord"} << "refuse=DELE"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{1}
            << QStringList{"Файл {ws}/Ord/00123z001.txt не удалось перенести в папку ./OrdArc/: нет доступа. "
                           "Файл отправлен, но остался на месте: не отправляйте его повторно.",
                           sent(1)}
            << "" << QStringList{"Ord/00123z001.txt", "ftp/orders/00123z001.txt"}
            << QStringList{"OrdArc/00123z001.txt"};
        // A server without rename rights, without SIZE, or refusing the
        // part's name still takes the order under its name; a checked order
        // is measured by the listing.
        for (const QString refused : {"RNFR", "SIZE", "STOR ~"})
            QTest::newRow(qPrintable(tag + "server refuses " + refused + ": the order goes under its name"))
                << road + QStringList{"text:Ord/00123z001.txt=!1;01.07.26;Аптека\n1;Анальгин;2;\n",
                                      "ini:Order/CheckRemote=1"}
                << "refuse=" + refused << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{1}
                << QStringList{sent(1)} << ""
                << QStringList{"ftp/orders/00123z001.txt", "OrdArc/00123z001.txt"}
                << QStringList{"Ord/00123z001.txt"};
        // Names travel in the server's code page: Windows-1251 unless it
        // announces UTF8, in either form of FEAT.
        for (const QString codepage : {"codepage=cp1251", "", "featprefixed"})
            QTest::newRow(qPrintable(tag + "Cyrillic folder and document names, "
                                     + (codepage.isEmpty()        ? "server announces UTF8"
                                        : codepage == "featprefixed" ? "server announces UTF8 on a 211- line"
                                                                     : "server of Windows-1251 names")))
                << road + QStringList{"text:Ord/00123z001.txt=o1", "ini:Order/FTPDir=Заказы", "dir:ftp/Заказы",
                                      "dir:ftp/s0000", "ftp/d00123/00123Отчёт.txt=r"}
                << codepage << QStringList{"1:Ord/00123z001.txt", "4"}
                << "" << 1 << false << QList<int>{1, 1}
                << QStringList{"Обмен 2 файлами успешно завершён." + kReminder} << ""
                << QStringList{"ftp/Заказы/00123z001.txt", "Doc/00123Отчёт.txt=r", "OrdArc/00123z001.txt"}
                << QStringList{"ftp/s0000/00123z001.txt", "Ord/00123z001.txt"};
        // Servers that keep the disk's bytes: a folder made under the other
        // code page is found there before the shared folder; a listed name
        // is read as UTF-8 where it is that, else as Windows-1251, and asked
        // back as listed.
        QTest::newRow(qPrintable(tag + "UTF-8 folder and document on a server that does not announce UTF8"))
            << road + QStringList{"text:Ord/00123z001.txt=o1", "ini:Order/FTPDir=Заказы", "dir:ftp/Заказы",
                                  "dir:ftp/s0000", "ftp/d00123/00123Счёт.txt=s"}
            << "raw;noutf8" << QStringList{"1:Ord/00123z001.txt", "4"} << "" << 1 << false << QList<int>{1, 1}
            << QStringList{"Обмен 2 файлами успешно завершён." + kReminder} << ""
            << QStringList{"ftp/Заказы/00123z001.txt", "OrdArc/00123z001.txt", "Doc/00123Счёт.txt=s"}
            << QStringList{"ftp/s0000/00123z001.txt", "Ord/00123z001.txt"};
        // Of two folders that read alike, the one in the names' code page:
        // Windows-1251 where OPTS UTF8 ON is turned down (451), UTF-8 where
        // the server does not know the command (504).
        for (const QString& opts : {QString("451 Unable to accept OPTS UTF8"), QString("504 Unknown command")})
            QTest::newRow(qPrintable(tag + "server answers OPTS UTF8 ON with " + opts.left(3)))
                << road + QStringList{"text:Ord/00123z001.txt=o1", "ini:Order/FTPDir=Заказы", "dir:ftp/Заказы",
                                      "cp1251dir:ftp/Заказы", "dir:ftp/s0000", "cp1251:ftp/d00123/00123Отчёт.txt=r"}
                << "raw;reply=OPTS UTF8=" + opts << QStringList{"1:Ord/00123z001.txt", "4"} << "" << 1 << false
                << QList<int>{1, 1} << QStringList{"Обмен 2 файлами успешно завершён." + kReminder} << ""
                << QStringList{QString(opts.startsWith("451") ? "cp1251:" : "") + "ftp/Заказы/00123z001.txt",
                               "Doc/00123Отчёт.txt=r", "OrdArc/00123z001.txt"}
                << QStringList{QString(opts.startsWith("451") ? "" : "cp1251:") + "ftp/Заказы/00123z001.txt",
                               "ftp/s0000/00123z001.txt"};
        // A raw-names server lists one Windows-1251 and one UTF-8 name side by side, and both
        // arrive under their readable names.
        QTest::newRow(qPrintable(tag + "Windows-1251 name listed by a server of UTF-8 names"))
            << road + QStringList{"cp1251:ftp/d00123/00123Отчёт.txt=r", "ftp/d00123/00123Счёт.txt=s"} << "raw"
            << QStringList{"4"} << "" << 1 << false << QList<int>{1} << QStringList{received(2)} << ""
            << QStringList{"Doc/00123Отчёт.txt=r", "Doc/00123Счёт.txt=s"} << QStringList();
        // A checked order's size: SIZE, else the listing line of exactly its
        // name with a size in bytes; a size the server does not tell is no
        // failure, and the copy it holds stays.
        const QStringList checked{"big:Ord/00123z001.txt=1500", "ini:Order/CheckRemote=1"};
        // What a checked order leaves when it went: the copy under its name on the server and the
        // archived local copy.
        const QStringList checkedSent{"ftp/orders/00123z001.txt", "OrdArc/00123z001.txt"};
        // With LIST and NLST refused, SIZE alone confirms the upload.
        QTest::newRow(qPrintable(tag + "checked order, listings refused, SIZE answers: the order went"))
            << road + checked << "refuse=LIST,NLST" << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false
            << QList<int>{1} << QStringList{sent(1)} << "" << checkedSent
            << QStringList{"Ord/00123z001.txt"};
        // "human" makes LIST show sizes like "1.0K". The 1500-byte order still counts as sent,
        // since an unreadable size is no failure.
        QTest::newRow(qPrintable(tag + "checked order, no SIZE, listing sizes like 1.0K: the order went"))
            << road + checked << "refuse=SIZE;human" << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false
            << QList<int>{1} << QStringList{sent(1)}
            << "" << checkedSent
            << QStringList{"Ord/00123z001.txt"};
        // Neither SIZE nor a listing answers; the size is left unknown and the order still counts
        // as sent.
        QTest::newRow(qPrintable(tag + "checked order, no SIZE, no listings: the order went"))
            << road + checked << "refuse=SIZE,LIST,NLST" << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false
            << QList<int>{1} << QStringList{sent(1)} << "" << checkedSent << QStringList{"Ord/00123z001.txt"};
        // A folder line of the order's own name comes first in LIST and is not taken for the file.
        QTest::newRow(qPrintable(tag + "checked order, no SIZE: a folder of its name listed first"))
            << road + checked << "refuse=SIZE;folderfirst=00123z001.txt" << QStringList{"1:Ord/00123z001.txt"}
            << "" << 1 << false << QList<int>{1} << QStringList{sent(1)} << "" << checkedSent
            << QStringList{"Ord/00123z001.txt"};
        // Names with a leading or trailing blank and a folder in other letter case are not the
        // order's line. Their files remain untouched, as the present list checks.
        QTest::newRow(qPrintable(tag + "checked order, no SIZE: namesakes with blanks, a folder in other case"))
            << road + checked
                   + QStringList{"ftp/orders/ 00123z001.txt=x", "ftp/orders/00123z001.txt =x",
                                 "dir:ftp/orders/00123Z001.TXT"}
            << "refuse=SIZE" << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{1}
            << QStringList{sent(1)} << ""
            << checkedSent + QStringList{"ftp/orders/ 00123z001.txt=x", "ftp/orders/00123z001.txt =x"}
            << QStringList{"Ord/00123z001.txt"};
        // Every connection gets 421. The direct road shows the server's own line in the memo, the
        // other road a short status text.
        QTest::newRow(qPrintable(tag + "server refuses the connection (421): the reason is shown"))
            << road + QStringList{"text:Ord/00123z001.txt=o1"} << "421" << QStringList{"1:Ord/00123z001.txt"}
            << "" << 2 << true << QList<int>{0} << QStringList()
            << (viaDirect ? "memo:Причина: Сервер отказал в соединении (ответ сервера: 421 Too many connections "
                            "from your address.)"
                          : "status:Сервер отказал в соединении")
            << QStringList{"Ord/00123z001.txt"} << QStringList{"OrdArc/00123z001.txt"};
        // STOR is refused with 550, so the order stays. The memo line differs by road, and both
        // quote the server's reply.
        QTest::newRow(qPrintable(tag + "server takes no file: the failed run keeps its reason"))
            << road + QStringList{"text:Ord/00123z001.txt=o1"} << "refuse=STOR"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2} << QStringList{kEnded}
            << (viaDirect ? "memo:{ws}/Ord/00123z001.txt - ошибка при отправке файла : Сервер не принял файл "
                            "(ответ сервера: 550 Not allowed.)"
                          : "memo:Причина: Сервер не принял файл (ответ сервера: 550 Not allowed.)")
            << QStringList{"Ord/00123z001.txt"} << QStringList{"OrdArc/00123z001.txt", "ftp/orders/00123z001.txt"};
        // Leftovers: a part the server neither renames nor deletes is the
        // order's only copy there, and the order does not go up again; what
        // was learned sends every later order directly, in later runs too.
        // An older part goes first; a part the server stored elsewhere sends
        // the file directly.
        QTest::newRow(qPrintable(tag + "no rename, no delete: the part is the order's only copy, the next goes directly"))
            << road + orders << "refuse=RNFR,DELE" << QStringList{"1:Ord/00123z001.txt,Ord/00123z002.txt"} << ""
            << 2 << true << QList<int>{2, 1} << QStringList{partKept("00123z001.txt")} << ""
            << QStringList{"ftp/orders/~pelmar-00123z001.txt.part", "ftp/orders/00123z002.txt", "Ord/00123z001.txt",
                           "OrdArc/00123z002.txt", ftpservers::FileName}
            << QStringList{"ftp/orders/00123z001.txt", "ftp/orders/~pelmar-00123z002.txt.part", "Ord/00123z002.txt"};
        // "known:norename" is recorded before the run, so no part is tried and both orders go
        // under their names.
        QTest::newRow(qPrintable(tag + "server known to refuse renaming: every order goes directly"))
            << road + orders + QStringList{"known:norename"} << "refuse=RNFR,DELE"
            << QStringList{"1:Ord/00123z001.txt,Ord/00123z002.txt"} << "" << 1 << false << QList<int>{1, 1}
            << QStringList{sent(2)} << ""
            << QStringList{"ftp/orders/00123z001.txt", "ftp/orders/00123z002.txt", "OrdArc/00123z001.txt"}
            << QStringList{"ftp/orders/~pelmar-00123z001.txt.part", "ftp/orders/~pelmar-00123z002.txt.part"};
        // A full disk or a cut leaves an incomplete copy the server will
        // not let go: the order stays and the user learns where it lies.
        const QStringList smallAndBig{"text:Ord/00123z001.txt=!1;01.07.26;Аптека\n1;Анальгин;2;\n",
                                      "big:Ord/00123z002.txt=600000"};
        // The small order's part cannot be renamed or deleted and becomes partKept. The
        // 600000-byte order exceeds the 300000-byte quota, is left incomplete under its name, and
        // both stay in Ord.
        QTest::newRow(qPrintable(tag + "no rename, no delete, quota: no second copy, the incomplete one named"))
            << road + smallAndBig << "refuse=RNFR,DELE;quota=300000"
            << QStringList{"1:Ord/00123z001.txt,Ord/00123z002.txt"} << "" << 1 << false << QList<int>{2, 2}
            << QStringList{partKept("00123z001.txt"), incompleteKept("00123z002.txt", kQuotaInSentence), kEnded}
            << (viaDirect ? "memo:{ws}/Ord/00123z002.txt - ошибка при отправке файла : " + kQuota
                                + " (ответ сервера: 552 Disk quota exceeded.)"
                          : "memo:Причина: " + kQuota + " (ответ сервера: 552 Disk quota exceeded.)")
            << QStringList{"ftp/orders/~pelmar-00123z001.txt.part", "ftp/orders/00123z002.txt", "Ord/00123z001.txt",
                           "Ord/00123z002.txt"}
            << QStringList{"ftp/orders/00123z001.txt", "OrdArc/00123z001.txt", "OrdArc/00123z002.txt"};
        // The line is cut once after 300000 data bytes of a 600000-byte direct upload. The
        // incomplete copy under the order's name is reported with a broken-link reason.
        QTest::newRow(qPrintable(tag + "no rename, no delete, line cut during the upload: the incomplete copy named"))
            << road + QStringList{"big:Ord/00123z001.txt=600000", "known:norename"} << "refuse=RNFR,DELE;cut=300000"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2}
            << QStringList{incompleteKept("00123z001.txt", "связь с сервером оборвалась"), kEnded} << ""
            << QStringList{"ftp/orders/00123z001.txt", "Ord/00123z001.txt"} << QStringList{"OrdArc/00123z001.txt"};
        // Full disks and quotas say so, with the server's own lines; an
        // incomplete part the server lets go leaves nothing to tell.
        for (const QString& reply : {QString("452 Insufficient storage space."), QString("552 Disk quota exceeded."),
                                     QString("451-Error during write to file\n451 0.005 seconds (measured here), "
                                             "1.00 Mbytes per second")}) {
            // The reason is chosen by the reply's code: 452 gives the full-disk text, 552 the
            // quota text, and anything else (here 451) the server-error text.
            const QString reason = reply.startsWith("452") ? "На сервере недостаточно места: диск заполнен"
                                   : reply.startsWith("552") ? kQuota
                                                             : "Сервер прервал операцию из-за своей ошибки";
            const QString said = reply.startsWith("451")
                ? "451 Error during write to file; 0.005 seconds (measured here), 1.00 Mbytes per second"
                : reply;
            // "quotareply=" takes the whole text after the first '=', so the reply may contain '='
            // or a newline. It must not contain ';', which splits the peer options.
            QTest::newRow(qPrintable(tag + "server answers the upload with " + reply.left(3)))
                << road + QStringList{"big:Ord/00123z001.txt=600000"} << "quota=300000;quotareply=" + reply
                << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2} << QStringList{kEnded}
                << (viaDirect ? "memo:{ws}/Ord/00123z001.txt - ошибка при отправке файла : " + reason
                                    + " (ответ сервера: " + said + ")"
                              : "memo:Причина: " + reason + " (ответ сервера: " + said + ")")
                << QStringList{"Ord/00123z001.txt"}
                << QStringList{"ftp/orders/00123z001.txt", "ftp/orders/~pelmar-00123z001.txt.part"};
        }
        // Both EPSV and PASV get 502 through two "reply=" options. The failed price list leaves
        // the old WaresCus.txt and no WARES.ZIP.
        QTest::newRow(qPrintable(tag + "server refuses passive mode: the reason says so"))
            << road + priceZip << "reply=EPSV=502 Not allowed.;reply=PASV=502 Not allowed." << QStringList{"2"} << ""
            << 1 << false << QList<int>{2} << QStringList{kEnded + notReceived("WARES.ZIP")}
            << (viaDirect ? "memo:WARES.ZIP - ошибка при получении файла : Сервер не принимает пассивный режим "
                            "(попробуйте активный режим) (ответ сервера: 502 Not allowed.)"
                          : "memo:Причина: Сервер не принимает пассивный режим (попробуйте активный режим) "
                            "(ответ сервера: 502 Not allowed.)")
            << QStringList{"WaresCus.txt=old"} << QStringList{"WARES.ZIP"};
        // A reply lost after the server did its part: what it holds decides,
        // asked in a new connection, and the order goes once (a second
        // upload would land beside it on this server).
        const QStringList checkedOrder{"text:Ord/00123z001.txt=!1;01.07.26;Аптека\n1;Анальгин;2;\n",
                                       "ini:Order/CheckRemote=1"};
        // The named reply is dropped and the line cut, the dialog waits 2 seconds for it, and
        // autorename would turn a second upload into 00123z001.txt.1, which the absent list rules
        // out. For "STOR 00123" the server is recorded as refusing renames, so the lost reply is
        // that of a direct upload.
        for (const QString& lost : {QString("RNTO"), QString("STOR 00123"), QString("SIZE 00123")})
            QTest::newRow(qPrintable(tag + "reply to " + lost.section(' ', 0, 0)
                                     + (lost == "STOR 00123" ? " (directly)" : lost == "SIZE 00123" ? " (the check)" : "")
                                     + " lost: the order counts as sent"))
                << road + checkedOrder + (lost.startsWith("STOR") ? QStringList{"known:norename"} : QStringList())
                << "drop=" + lost + ";stall=2;autorename" << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false
                << QList<int>{1} << QStringList{sent(1)} << ""
                << QStringList{"ftp/orders/00123z001.txt", "OrdArc/00123z001.txt"}
                << QStringList{"Ord/00123z001.txt", "ftp/orders/~pelmar-00123z001.txt.part",
                               "ftp/orders/00123z001.txt.1"};
        // A line that goes silent ends the run once: the rows after it are
        // not tried, and named.
        QTest::newRow(qPrintable(tag + "data connection stalls with rows left: the run ends once"))
            << road + priceCut + docs + QStringList{"text:Ord/00123z001.txt=o1"} << "stop=65536;stall=1"
            << QStringList{"2", "4", "1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{2, 2, 2}
            << QStringList{kEnded + "\r\nСервер перестал отвечать, обмен остановлен.\r\nНе отправлены файлы : "
                                    "00123z001.txt" + notReceived("WARES.ZIP, 00123*.*")}
            << "" << QStringList{"WaresCus.txt=old", "WARES.ZIP=old archive", "Ord/00123z001.txt"}
            << QStringList{"Doc/00123F0001.txt", "OrdArc/00123z001.txt"};
        // A stale part from an earlier run is removed before the new upload. With autorename on,
        // that is why neither a ".part.1" file nor "00123z001.txt.1" may appear.
        QTest::newRow(qPrintable(tag + "part left by an earlier upload, server renames uploads: the part goes first"))
            << road + checked + QStringList{"ftp/orders/~pelmar-00123z001.txt.part=stale"} << "autorename"
            << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{1} << QStringList{sent(1)}
            << "" << checkedSent
            << QStringList{"ftp/orders/~pelmar-00123z001.txt.part", "ftp/orders/~pelmar-00123z001.txt.part.1",
                           "ftp/orders/00123z001.txt.1", "Ord/00123z001.txt"};
        // The stale part cannot be deleted, so the order goes directly under its name and the
        // stale part stays as it was.
        QTest::newRow(qPrintable(tag + "part the server keeps, server renames uploads: the order goes directly"))
            << road + checked + QStringList{"ftp/orders/~pelmar-00123z001.txt.part=stale"}
            << "autorename;refuse=DELE" << QStringList{"1:Ord/00123z001.txt"} << "" << 1 << false << QList<int>{1}
            << QStringList{sent(1)} << ""
            << checkedSent + QStringList{"ftp/orders/~pelmar-00123z001.txt.part=stale"}
            << QStringList{"ftp/orders/00123z001.txt.1", "Ord/00123z001.txt"};
        // Every SIZE answers 3 bytes. The download that does not match is dropped, so no WARES.ZIP
        // lands and the old price list stays.
        QTest::newRow(qPrintable(tag + "server announces a size the file does not have: the old price list stays"))
            << road + priceZip << "size=3" << QStringList{"2"} << "" << 1 << false << QList<int>{2}
            << QStringList{kEnded + notReceived("WARES.ZIP")} << ""
            << QStringList{"WaresCus.txt=old"} << QStringList{"WARES.ZIP"};
    }

    // The local lower-case wares.zip is replaced in place, and the archive's upper-case member
    // fills WaresCus.txt. No upper-case namesakes appear beside them.
    QTest::newRow("the price list replaces its namesake in other letter case")
        << QStringList{"WaresCus.txt=old", "wares.zip=old archive", "zip:ftp/private/WARES.ZIP=WARESCUS.TXT:new"} << ""
        << QStringList{"2"} << "" << 1 << false << QList<int>{1} << QStringList{received(1)} << ""
        << QStringList{"WaresCus.txt=new", "wares.zip"} << QStringList{"WARES.ZIP", "WARESCUS.TXT"};
    // FileName "../WARES.ZIP" fetches ftp/WARES.ZIP, but the local copy lands as WARES.ZIP in the
    // price-list folder, not one level up.
    QTest::newRow("a price-list name with folders lands in the price-list folder")
        << QStringList{"WaresCus.txt=old", "zip:ftp/WARES.ZIP=WaresCus.txt:new", "ini:PriceList/FileName=../WARES.ZIP"}
        << "" << QStringList{"2"} << "" << 1 << false << QList<int>{1} << QStringList{received(1)} << ""
        << QStringList{"WaresCus.txt=new", "WARES.ZIP"} << QStringList{"../WARES.ZIP"};
    // "copy:" takes a file from the shared fixtures folder; exchange() skips the row when that
    // folder is absent.
    QTest::newRow("price list in a RAR archive")
        << QStringList{"copy:ftp/private/WARES.RAR=rar/rar5-cyrillic-name.rar", "ini:PriceList/FileName=WARES.RAR"}
        << "" << QStringList{"2"} << "" << 1 << false << QList<int>{1} << QStringList{received(1)} << ""
        << QStringList{"WARES.RAR", "Прайс.txt", "price.dbf"} << QStringList();
    // The price list dies after 65536 bytes; the old archive and text stay, and WARES.ZIP is named
    // as not received.
    QTest::newRow("server killed during the price list: the old one stays")
        << priceCut << "die=65536" << QStringList{"2"} << "" << 1 << false << QList<int>{2}
        << QStringList{kEnded + notReceived("WARES.ZIP")}
        << "" << QStringList{"WaresCus.txt=old", "WARES.ZIP=old archive"} << QStringList();
    // The throttle keeps the transfer running long enough for Cancel after the first packet.
    // Result 2, no messages, and the dialog does not stay open.
    QTest::newRow("cancel during the price list: the old one stays")
        << priceCut << "throttle=65536" << QStringList{"2"} << "cancel" << 2 << false << QList<int>{2}
        << QStringList() << "" << QStringList{"WaresCus.txt=old", "WARES.ZIP=old archive"} << QStringList();
    // Cancel mid-upload leaves the order in Ord and nothing in OrdArc.
    QTest::newRow("cancel during an order's upload: the order stays")
        << QStringList{"big:Ord/00123z001.txt=600000"} << "throttle=65536" << QStringList{"1:Ord/00123z001.txt"}
        << "cancel" << 2 << false << QList<int>{2} << QStringList() << "" << QStringList{"Ord/00123z001.txt"}
        << QStringList{"OrdArc/00123z001.txt"};
    // RemoteDocArcDir moves the server's copy into docarc/d00123 instead of leaving it in d00123.
    QTest::newRow("documents moved into the archive folder on the server")
        << QStringList{"ftp/d00123/00123F0001.txt=f", "dir:ftp/docarc/d00123", "ini:Docs/RemoteDocArcDir=docarc/d00123"}
        << "" << QStringList{"4"} << "" << 1 << false << QList<int>{1} << QStringList{received(1)} << ""
        << QStringList{"Doc/00123F0001.txt=f", "ftp/docarc/d00123/00123F0001.txt=f"}
        << QStringList{"ftp/d00123/00123F0001.txt"};
    // Customer code 0 takes all three documents. Without DeleteFromFTP the server copies stay.
    QTest::newRow("customer 0 takes every document")
        << docs + QStringList{"ini:Client/Customer=0;"} << "" << QStringList{"4"} << "" << 1 << false
        << QList<int>{1} << QStringList{received(3)} << ""
        << QStringList{"Doc/00123F0001.txt", "Doc/00999X0001.txt", "ftp/d00123/00999X0001.txt"} << QStringList();
    // An order and the price list in one AutoStart run. A mixed run has its own caption and a
    // two-file success text.
    QTest::newRow("order and price list in one run, started by itself")
        << priceZip + QStringList{"text:Ord/00123z001.txt=o1", "ini:Connect/AutoStart=1"} << ""
        << QStringList{"1:Ord/00123z001.txt", "2"} << "exec" << 1 << false << QList<int>{1, 1} << QStringList{"Обмен 2 файлами успешно завершён." + kReminder}
        << "caption:Обмен файлами с FTP-сервером" << QStringList{"WaresCus.txt=new", "ftp/orders/00123z001.txt"}
        << QStringList{"Ord/00123z001.txt"};
    // The "shorten" action halves the server copy after the upload, so CheckRemote sees a short
    // file. The order stays and the server copy is gone.
    QTest::newRow("order stored short on the server: it stays for a later send")
        << QStringList{"text:Ord/00123z001.txt=!1;01.07.26;Аптека\n1;Анальгин;2;\n", "ini:Order/CheckRemote=1"}
        << "" << QStringList{"1:Ord/00123z001.txt"} << "shorten=ftp/orders/00123z001.txt" << 1 << false
        << QList<int>{2} << QStringList{"Ваш заказ 00123z001.txt не отправлен. Повторите попытку.", kEnded} << ""
        << QStringList{"Ord/00123z001.txt"} << QStringList{"OrdArc/00123z001.txt", "ftp/orders/00123z001.txt"};
    // The server dies after the upload, so the check cannot reach it. The order stays in Ord while
    // its server copy exists, and the user is told to ask the supplier.
    QTest::newRow("order that cannot be checked: it stays, and may have arrived")
        << QStringList{"text:Ord/00123z001.txt=o1", "ini:Order/CheckRemote=1"} << ""
        << QStringList{"1:Ord/00123z001.txt"} << "kill" << 1 << false << QList<int>{2}
        << QStringList{"Не удалось узнать, получен ли ваш заказ 00123z001.txt: сервер не отвечает. Заказ "
                       "остался в папке заказов. Прежде чем отправлять его повторно, уточните у поставщика, получил "
                       "ли он его.",
                       kEnded}
        << "" << QStringList{"Ord/00123z001.txt", "ftp/orders/00123z001.txt"} << QStringList{"OrdArc/00123z001.txt"};
    // The middle row of three fails and the other two succeed. The dialog stays open until the
    // handler presses Cancel.
    QTest::newRow("three rows, the middle one fails: the dialog waits")
        << priceZip + QStringList{"ftp/d00123/00123n.txt=news"} << "" << QStringList{"74"} << "" << 2 << true
        << QList<int>{1, 2, 1} << QStringList() << "" << QStringList{"WaresCus.txt=new", "Doc/00123n.txt=news"}
        << QStringList{"ftp/d00123/00123n.txt"};
    // Row 1 is unticked before Start; it keeps status 0 and its update file is not fetched.
    QTest::newRow("last row unticked: the dialog waits")
        << priceZip + QStringList{"ftp/update/upd4108.rar=u"} << "" << QStringList{"10"} << "untick=1" << 2 << true
        << QList<int>{1, 0} << QStringList() << "" << QStringList{"WaresCus.txt=new"} << QStringList{"Update/upd4108.rar"};
    QTest::newRow("automatic start of a single unticked row")
        << QStringList{today, "zip:ftp/private/WARES.ZIP=WaresCus.txt:new", "ini:Connect/AutoStart=1"} << ""
        << QStringList{"2"} << "exec" << 1 << false << QList<int>{2} << QStringList{kEnded} << ""
        << QStringList{"WaresCus.txt"} << QStringList{"WARES.ZIP"};
    QTest::newRow("host name that does not resolve: the user gives another")
        << priceZip + QStringList{"ini:FTPInet/Host=nonexistent.invalid", "input:127.0.0.1"} << ""
        << QStringList{"2"} << "" << 1 << false << QList<int>{1} << QStringList{received(1)}
        << "prompt:Пожалуйста, введите другой адрес" << QStringList{"WaresCus.txt=new"} << QStringList();
}

void TestLinkFtp::exchange()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, peer);
    QFETCH(QStringList, build);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(bool, openAfterRun);
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, messages);
    QFETCH(QString, note);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // Only rows with a "copy:" line depend on the fixtures folder.
    if (setup.filter(QRegularExpression("^copy:")).size() && pelmartest::fixturesDir().isEmpty())
        QSKIP("the shared fixtures folder is absent");
    Workspace ws;
    // Local and server folders are made before setup, so setup files land in existing folders. The
    // server's tree lies under "ftp".
    for (const char* d : {"Ord", "OrdArc", "Doc", "DocArc", "Update", "Ini", "ftp/private", "ftp/d00123",
                          "ftp/update", "ftp/orders"})
        ws.mkdir(d);
    // The lookahead drops "cp1251..." and "known:" lines, which are handled by the raw-byte loop
    // below and after the server starts.
    pelmartest::ApplySetup(ws, setupLines(setup, false).filter(QRegularExpression("^(?!cp1251|known:)")));
    // names in Windows-1251 on the disk, as a server of such names keeps them
    for (const QString& line : setup) {
        if (line.startsWith("cp1251dir:")) {
            // mid(10) strips "cp1251dir:". mkdir fails if the parent is missing or the folder
            // exists, which fails the row.
            QVERIFY(::mkdir(rawPath(ws, line.mid(10)).constData(), 0755) == 0);
        } else if (line.startsWith("cp1251:")) {
            // mid(7) strips "cp1251:". The name before '=' becomes raw Windows-1251 bytes on the
            // disk, while the content after '=' is written as UTF-8.
            const QByteArray raw = rawPath(ws, line.mid(7).section('=', 0, 0));
            FILE* file = ::fopen(raw.constData(), "wb");
            QVERIFY(file);
            const QByteArray text = line.section('=', 1).toUtf8();
            ::fwrite(text.constData(), 1, size_t(text.size()), file);
            ::fclose(file);
        }
    }

    FtpServer server;
    FtpServer::Options options;
    // The server's root is the workspace's ftp folder, so a row path "ftp/orders/x" is "orders/x"
    // on the server.
    options.root = ws.file("ftp");
    // "stall=N" is no server option; it goes to runDialog for the dialog's timeouts.
    int stallSeconds = 0;
    // SkipEmptyParts makes an empty peer give default options. Any kind not listed below fails the
    // row.
    for (const QString& part : peer.split(';', Qt::SkipEmptyParts)) {
        const QString peerKind = part.section('=', 0, 0);
        const QString peerValue = part.section('=', 1);
        if (peerKind == "die")
            options.dieAfterBytes = peerValue.toLongLong();
        else if (peerKind == "throttle")
            options.throttleBytesPerSecond = peerValue.toInt();
        else if (peerKind == "locked")
            options.lockedFolders << peerValue;
        else if (peerKind == "refuse")
            options.refusedCommands << peerValue.split(',');
        else if (peerKind == "size")
            options.sizeReply = peerValue.toLongLong();
        else if (peerKind == "codepage")
            options.codepage = peerValue;
        else if (peerKind == "human")
            options.humanSizes = true;
        else if (peerKind == "autorename")
            options.autorename = true;
        else if (peerKind == "421")
            options.refuseConnections = true;
        else if (peerKind == "stop")
            options.stopAfterBytes = peerValue.toLongLong();
        else if (peerKind == "quota")
            options.quotaBytes = peerValue.toLongLong();
        else if (peerKind == "quotareply")
            options.quotaReply = part.mid(part.indexOf('=') + 1);
        else if (peerKind == "cut")
            options.cutAfterBytes = peerValue.toLongLong();
        else if (peerKind == "drop")
            options.droppedReply = peerValue;
        else if (peerKind == "reply")
            options.replies << part.mid(part.indexOf('=') + 1);
        else if (peerKind == "raw")
            options.rawNames = true;
        else if (peerKind == "noutf8")
            options.noUtf8 = true;
        else if (peerKind == "featprefixed")
            options.featPrefixed = true;
        else if (peerKind == "folderfirst")
            options.folderFirst = peerValue;
        else if (peerKind == "stall")
            stallSeconds = peerValue.toInt();
        else
            QFAIL(qPrintable("unknown peer " + part));
    }
    // The server must be up before the INI is written, since writeBaseIni needs its port.
    QVERIFY2(server.start(options), qPrintable(server.error()));
    writeBaseIni(ws, server.port());
    // The "ini:" lines come after writeBaseIni, so they override its keys, e.g. Password=guess or
    // WinInet=1.
    pelmartest::ApplySetup(ws, setupLines(setup, true));
    // Recorded under the same host, port and user that the INI names. The first leftovers row
    // expects ftpservers::FileName to exist after the dialog learned this by itself.
    if (setup.contains("known:norename"))
        QVERIFY(ftpservers::NoteRefusesRenaming("127.0.0.1", server.port(), "buyer"));

    // The jobs belong to this test; they are deleted once runDialog has copied their statuses.
    QList<TLoadFiles*> jobs;
    pelmartest::BuildJobs(jobs, ws, build, chFtpInet);
    const RunOutcome run = runDialog(jobs, action, &server, stallSeconds);
    qDeleteAll(jobs);

    // Expected messages may name the workspace as "{ws}", which is only known at run time.
    for (QString& m : messages)
        m.replace("{ws}", ws.path());
    QCOMPARE(run.messages, messages);
    QCOMPARE(run.statuses, statuses);
    // a row shows its mark only once it has ended
    QCOMPARE(run.marksWhileRunning, QList<int>(run.marksWhileRunning.size(), 0));
    QCOMPARE(run.openAfterRun, openAfterRun);
    // A dialog left open must have offered Cancel to the user.
    if (openAfterRun)
        QVERIFY2(run.cancelOffered, "the dialog waits without Cancel");
    QCOMPARE(run.result, result);
    // The kind is the text before the first ':' and the rest is kept whole. For "memo:{ws}/Ord/x -
    // ... : reason" the text is everything after "memo:", colons included.
    const QString noteKind = note.section(':', 0, 0);
    const QString noteText = note.section(':', 1).replace("{ws}", ws.path());
    if (noteKind == "status")
        QCOMPARE(run.statusText, noteText);
    else if (noteKind == "memo")
        QVERIFY2(run.memo.split('\n').contains(noteText), qPrintable(run.memo));
    else if (noteKind == "caption")
        QCOMPARE(run.caption, noteText);
    else if (noteKind == "prompt")
        QCOMPARE(dialogs::InputPrompts(), QStringList{noteText});
    // Names in Windows-1251 cannot go through CheckFiles, so they are checked by their raw bytes.
    for (const QString& path : present.filter(QRegularExpression("^cp1251:")))
        QVERIFY2(rawExists(ws, path.mid(7)), qPrintable(path + " is missing"));
    for (const QString& path : absent.filter(QRegularExpression("^cp1251:")))
        QVERIFY2(!rawExists(ws, path.mid(7)), qPrintable(path + " is still there"));
    // Keeps every entry without the "cp1251:" prefix for CheckFiles.
    const QRegularExpression plain("^(?!cp1251:)");
    pelmartest::CheckFiles(ws, present.filter(plain), absent.filter(plain));
    // nothing half-written on the buyer's side
    QStringList partial = hiddenFiles(ws.path());
    // Hidden files under ftp/ are the server's, such as parts some rows expect to remain, so only
    // the buyer's side has to be clean.
    partial.removeIf([&](const QString& f) { return f.startsWith(ws.file("ftp/")); });
    QCOMPARE(partial, QStringList());
}

void TestLinkFtp::jobGrid()
{
    Workspace ws;
    // The grid shows Title, then the local file or "folder/mask", then the other side. For this
    // upload that is the local order file and then the remote folder "orders", as row(0) checks.
    auto* order = new TLoadFiles(0, "orders", "", LocalPath(ws.file("Ord")), ws.file("Ord/00123z001.txt"), "",
                                 LocalPath(ws.file("OrdArc")),
                                 0, 2, false);
    order->Title = "отправка заказа";
    auto* docs = new TLoadFiles(1, "d00123", "00123*.*", LocalPath(ws.file("Doc")), "", "arc", LocalPath(), 2, 0, true);
    docs->Title = "получение документов";
    auto* price = new TLoadFiles(1, "private", "WARES.ZIP", LocalPath("."), "", "", LocalPath(), 0, 0, false);
    price->Title = "получение прайс-листа";
    QList<TLoadFiles*> jobs{order, docs, price};

    TLinkFTP dlg;
    dlg.SetJobs(&jobs);
    dlg.FormActivate();
    // With both uploads and downloads in the list, the caption is the mixed one.
    QCOMPARE(dlg.windowTitle(), QString("Обмен файлами с FTP-сервером"));
    QCOMPARE(dlg.JobCount(), 3);
    QCOMPARE(dlg.ExpectedCount(), 2); // the documents mask counts by what it finds
    // Reads columns 1 to 3; column 0 holds the tick.
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 1; c < 4; ++c)
            cells << dlg.JobGrid()->item(r, c)->text();
        return cells;
    };
    QCOMPARE(row(0), QStringList({"отправка заказа", ws.file("Ord/00123z001.txt"), "orders"}));
    // A download shows "folder/mask" on the remote side and the local folder with a trailing "/".
    QCOMPARE(row(1), QStringList({"получение документов", "d00123/00123*.*", ws.file("Doc") + "/"}));
    QCOMPARE(dlg.JobAt(2), price);
    // grab() renders the dialog, which paints the grid's images.
    QVERIFY(!dlg.grab().isNull()); // the drawn images

    // A locked job keeps its tick; Start goes with the last ticked row.
    dlg.StringGrid1Click(1, 0);
    // The documents job starts locked, so clicking its tick leaves it enabled.
    QVERIFY(docs->Enabled);
    // A click outside column 0 does not change a tick.
    dlg.StringGrid1Click(0, 1);
    QVERIFY(order->Enabled);
    // Once unlocked, the loop below can clear every tick.
    docs->Locked = false;
    for (int r = 0; r < 3; ++r)
        dlg.StringGrid1Click(r, 0);
    QVERIFY(!order->Enabled && !docs->Enabled && !price->Enabled);
    // Start follows the ticks: it is off with none ticked and on again once row 2 is ticked.
    QVERIFY(!dlg.StartButton()->isEnabled());
    dlg.StringGrid1Click(2, 0);
    QVERIFY(price->Enabled);
    QVERIFY(dlg.StartButton()->isEnabled());
    qDeleteAll(jobs);
}

// With no jobs, both buttons stay disabled and one information box is shown.
void TestLinkFtp::emptyJobList()
{
    Workspace ws;
    QList<TLoadFiles*> jobs;
    TLinkFTP dlg;
    dlg.SetJobs(&jobs);
    dlg.FormActivate();
    QVERIFY(!dlg.StartButton()->isEnabled());
    QVERIFY(!dlg.CancelButton()->isEnabled());
    QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("Нет файлов для обмена"));
    QCOMPARE(shown[0].caption, QString("Информация"));
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    // A second activation does not repeat the box.
    dlg.FormActivate();
    QCOMPARE(msgbox::TakeShown().size(), 0);
    dlg.reject();
    // reject() sets ModalResult to 2, the Cancel value used elsewhere.
    QCOMPARE(dlg.ModalResult(), 2);
}

void TestLinkFtp::remotePath_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    // Root and folder are joined under a leading '/', with a trailing slash dropped and an empty
    // part skipped. An absolute folder still goes below the root, so "a" and "/x" give "/a/x",
    // while "/" and "/docs" give "//docs".
    QTest::newRow("relative root") << "a" << "private" << "/a/private";
    QTest::newRow("empty root") << "" << "docs" << "/docs";
    QTest::newRow("root with a slash, no folder") << "/a/" << "" << "/a";
    QTest::newRow("absolute folder below the root") << "a" << "/x" << "/a/x";
    QTest::newRow("update below an empty root") << "" << "update" << "/update";
    QTest::newRow("absolute folder below /") << "/" << "/docs" << "//docs";
}

void TestLinkFtp::remotePath()
{
    QFETCH(QString, root);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    // RemotePath is static, so it is tested without building a dialog.
    QCOMPARE(TLinkFTP::RemotePath(root, folder), path);
}

PELMAR_TEST_MAIN(TestLinkFtp)
#include "tst_linkftp.moc"
