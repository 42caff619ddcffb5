// The dial library (libhelka_0.so, as built for the tests): the modem
// conversation of the real chat with a modem on a pseudo-terminal, the
// states it reports from there and from pppd's link phase (played by a
// stand-in, as these machines have no kernel PPP), the password handed to
// pppd, and the dials it refuses to start.

#include "platform/cp1251.h"
#include "platform/diallibrary.h"
#include "platform/rasclient.h"
#include "servers.h"
#include "testsupport.h"

#include <QJsonArray>

#include <cstring>
#include <mutex>

using pelmartest::ModemSimulator;
using pelmartest::Workspace;

namespace {

// Drives the dial library's RasDial and RasHangUp against a ModemSimulator on a pseudo-terminal, a
// phonebook.ini written into a temporary workspace, and a pppd set up by UsePppdStandIn that logs
// each start to a file. The library reports states through the C callback record, which turns each
// state into text through the loaded library and appends it to a list guarded by a mutex; init
// clears that list before every data row, and reported() copies it for the checks. dial compares
// the reported texts, the modem's commands and pppd's arguments and options file, refused checks
// the code and message of dials that never start, and the last rows check that the library reads a
// phonebook as CRasClient does.
struct Reported {
    int state = 0;
    QString text;
};

// Guards g_reported, which record appends to while the test reads it through reported().
std::mutex g_mutex;
QList<Reported> g_reported;
// Set in initTestCase once the library has loaded; record dereferences it, so no dial may run
// before that.
const DialLibrary* g_library = nullptr;

// The signature the library calls for kNotifierType1; only the state is kept, and the handle and
// the two trailing numbers are ignored.
extern "C" void record(dialabi::RasConnHandle, std::uint32_t, int state, std::uint32_t, std::uint32_t)
{
    // Trimmed so the expected texts can be compared without surrounding blanks; the text is
    // fetched before taking the lock.
    const QString text = g_library->StateText(state).trimmed();
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_reported.append({state, text});
}

QList<Reported> reported()
{
    // Returns a copy taken under the lock, so the checks never read the list while record appends
    // to it.
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_reported;
}

void put(char* field, std::size_t size, const QString& text)
{
    // Encodes to cp1251; if that fails, QVERIFY records the failure and returns from put only,
    // leaving the field zeroed.
    QByteArray bytes;
    QVERIFY(cp1251::encode(text, bytes));
    // Copies at most size - 1 bytes into a field that params zeroed first, so even cut text stays
    // zero-terminated.
    std::strncpy(field, bytes.constData(), size - 1);
}

dialabi::RasDialParams params(const QString& number)
{
    // Zero-filled first so that every field put leaves shorter than its size ends in zeros.
    dialabi::RasDialParams p;
    std::memset(&p, 0, sizeof p);
    p.dwSize = sizeof p;
    put(p.szEntryName, sizeof p.szEntryName, "Zerengal");
    put(p.szPhoneNumber, sizeof p.szPhoneNumber, number);
    put(p.szCallbackNumber, sizeof p.szCallbackNumber, "*");
    put(p.szUserName, sizeof p.szUserName, "dialer");
    // The double quote inside the password checks how it is escaped in pppd's options file.
    put(p.szPassword, sizeof p.szPassword, "dial\"pass");
    put(p.szDomain, sizeof p.szDomain, "corp");
    return p;
}

// The seven texts of a dial that fully connects; kDialling is its first three, the start that
// every failure after the dial command shares.
const QStringList kConnected{"Открытие порта...",          "Порт открыт.",        "Набор номера...",
                             "Модем соединился.",          "Проверка имени и пароля...", "Проверка завершена.",
                             "Соединение установлено."};
const QStringList kDialling{"Открытие порта...", "Порт открыт.", "Набор номера..."};

} // namespace

class TestDialLib : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The library loads once for the whole run; g_library is set only after a successful load.
        QVERIFY2(m_library.Load(), qPrintable(m_library.ErrorText()));
        g_library = &m_library;
    }
    void init()
    {
        // Runs before every data row, so each row sees only its own states.
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_reported.clear();
    }

    void dial_data();
    void dial();
    void refused_data();
    void refused();
    void phonebookAsTheSettingsReadIt_data();
    void phonebookAsTheSettingsReadIt();

private:
    DialLibrary m_library;
};

void TestDialLib::dial_data()
{
    QTest::addColumn<QString>("number");      // as the program hands it over
    QTest::addColumn<QString>("entryNumber"); // the phonebook entry's own
    // "mute" starts the modem with a connect answer but silent, so only "ATZ" reaches it and no
    // dial command follows.
    QTest::addColumn<QStringList>("answers"); // the modem's to the dial; "mute": none at all
    QTest::addColumn<QString>("link");        // what pppd's link phase does
    QTest::addColumn<QStringList>("commands"); // what the modem received
    QTest::addColumn<QStringList>("texts");    // the states reported, by their texts
    // A negative value only requires the last state to be neither 0x2000 nor 0x2001, the two codes
    // the other rows expect.
    QTest::addColumn<int>("last");             // the last state; -1 a failure that only says why

    const QStringList lostBusy = kDialling + QStringList{"Линия занята.", "Отключено."};
    // A number with no prefix is tone-dialled with ATDT; a leading P selects pulse dialling, ATDP,
    // as in the next row.
    QTest::newRow("tone, connected") << "555" << "" << QStringList{"connect"} << "up"
                                     << QStringList{"ATZ", "ATDT555"} << kConnected << 0x2000;
    QTest::newRow("pulse, busy: disconnected, the program dials again")
        << "P555" << "" << QStringList{"busy"} << "up" << QStringList{"ATZ", "ATDP555"} << lostBusy << 0x2001;
    QTest::newRow("waits for dial tones, no carrier")
        << "9W8W555" << "" << QStringList{"nocarrier"} << "up" << QStringList{"ATZ", "ATDT9W8W555"}
        << kDialling + QStringList{"Нет несущей: удаленный модем не ответил.", "Отключено."} << 0x2001;
    QTest::newRow("no dial tone") << "555" << "" << QStringList{"nodialtone"} << "up"
                                  << QStringList{"ATZ", "ATDT555"}
                                  << kDialling + QStringList{"Нет гудка в линии.", "Отключено."} << 0x2001;
    QTest::newRow("no answer in time") << "555" << "" << QStringList{"silence"} << "up"
                                       << QStringList{"ATZ", "ATDT555"}
                                       << kDialling + QStringList{"Нет ответа.", "Отключено."} << 0x2001;
    QTest::newRow("the modem does not answer: no new dial")
        << "555" << "" << QStringList{"mute"} << "up" << QStringList{"ATZ"}
        << QStringList{"Открытие порта...", "Порт открыт.", "Модем не отвечает."} << -1;
    // "P" carries no digits, so the entry's number is used, pulse-dialled, with the dashes
    // dropped: 555-12-34 becomes ATDP5551234.
    QTest::newRow("no number of its own: the entry's, pulse, separators dropped")
        << "P" << "555-12-34" << QStringList{"busy"} << "up" << QStringList{"ATZ", "ATDP5551234"} << lostBusy
        << 0x2001;
    QTest::newRow("the link drops once up") << "555" << "" << QStringList{"connect"} << "updrop"
                                            << QStringList{"ATZ", "ATDT555"}
                                            << kConnected + QStringList{"Связь прервана.", "Отключено."} << 0x2001;
    QTest::newRow("the server refuses the password")
        << "555" << "" << QStringList{"connect"} << "authfail" << QStringList{"ATZ", "ATDT555"}
        << kConnected.mid(0, 5) + QStringList{"Сервер не принял имя пользователя или пароль."} << -1;
    QTest::newRow("the server's message is only text: refused with a message claiming success")
        << "555" << "" << QStringList{"connect"} << "authlie" << QStringList{"ATZ", "ATDT555"}
        << kConnected.mid(0, 5) + QStringList{"Сервер не принял имя пользователя или пароль."} << -1;
    QTest::newRow("the server's message is only text: the link lost after it, dialled again")
        << "555" << "" << QStringList{"connect"} << "chaplie" << QStringList{"ATZ", "ATDT555"}
        << kConnected.mid(0, 6) + QStringList{"Связь прервана.", "Отключено."} << 0x2001;
    // An empty command list: these failures come after the port opens but before any AT command is
    // sent.
    QTest::newRow("no PPP in the kernel") << "555" << "" << QStringList{"connect"} << "nokernel" << QStringList()
                                          << QStringList{"Открытие порта...",
                                                         "В системе нет поддержки PPP (устройство /dev/ppp)."}
                                          << -1;
    QTest::newRow("pppd insists that the server authenticate itself: the way out said")
        << "555" << "" << QStringList{"connect"} << "peerauth" << QStringList()
        << QStringList{"Открытие порта...",
                       "pppd требует, чтобы сервер подтвердил себя паролем. Чтобы звонить без этого, "
                       "администратор создает файл /etc/ppp/peers/pelmar со строкой noauth."}
        << -1;
}

void TestDialLib::dial()
{
    QFETCH(QString, number);
    QFETCH(QString, entryNumber);
    QFETCH(QStringList, answers);
    QFETCH(QString, link);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, texts);
    QFETCH(int, last);

    Workspace ws;
    ModemSimulator modem;
    const bool mute = answers == QStringList{"mute"};
    // A mute row still passes connect answers, but the second argument keeps the modem from
    // answering.
    QVERIFY2(modem.start(mute ? QStringList{"connect"} : answers, mute), qPrintable(modem.error()));
    ws.writeText("phonebook.ini", "[Zerengal]\nDevice=" + modem.device() + "\nPhoneNumber=" + entryNumber + "\n");
    const QString log = ws.file("pppd.log");
    // Each row gives the link phase's behaviour; the log records every pppd start for the checks
    // below.
    pelmartest::UsePppdStandIn({link}, log);

    const dialabi::RasDialParams p = params(number);
    dialabi::RasConnHandle handle = 0;
    char error[dialabi::kErrorTextSize] = {};
    // RasDial returns 0 with a handle at once; the states arrive through record afterwards.
    QCOMPARE(m_library.RasDial(&p, &record, dialabi::kNotifierType1, &handle, error), 0);
    QVERIFY(handle != 0);
    // Waits up to 20000 ms for as many states as expected, then 200 ms more so that any extra
    // state shows up in the comparison.
    QVERIFY(QTest::qWaitFor([&] { return reported().size() >= texts.size(); }, 20000));
    QTest::qWait(200); // nothing more comes
    // Hangs up before the final read, so the list checked is complete.
    QCOMPARE(m_library.RasHangUp(handle), 0);
    const QList<Reported> seen = reported();

    QStringList seenTexts;
    for (const Reported& r : seen)
        seenTexts << r.text;
    QCOMPARE(seenTexts, texts);
    if (last < 0)
        QVERIFY(seen.last().state != 0x2000 && seen.last().state != 0x2001);
    else
        QCOMPARE(seen.last().state, last);
    QCOMPARE(modem.commands(), commands);
    // hung up: nothing but the modem holds the line, pppd's files are gone
    QCOMPARE(modem.lineHolders(), QList<qint64>());
    // Exactly one pppd start per dial; its first three arguments are the modem device, speed
    // 115200 and nodetach.
    const QList<QJsonObject> starts = pelmartest::PppdStandInStarts(log);
    QCOMPARE(starts.size(), 1);
    const QStringList args = starts[0]["args"].toVariant().toStringList();
    QCOMPARE(args.mid(0, 3), QStringList({modem.device(), "115200", "nodetach"}));
    // the password reaches pppd in a file of the user's alone, never on its command line
    QVERIFY(!args.join(' ').contains("pass"));
    // In the options file the domain and user are joined by a backslash that appears doubled
    // inside the quotes, and the password's double quote is escaped as \".
    QCOMPARE(starts[0]["options"].toString(), QString("user \"corp\\\\dialer\"\npassword \"dial\\\"pass\"\n"));
    // The mode logged for the options file, owner read and write only.
    QCOMPARE(starts[0]["mode"].toString(), QString("0o600"));
    // The argument after "file" names the options file; its directory is gone after the hang-up.
    const QString options = args.at(args.indexOf("file") + 1);
    QVERIFY(!QFileInfo::exists(QFileInfo(options).absolutePath()));
}

void TestDialLib::refused_data()
{
    // %1 is replaced with the modem's device before writing, so only rows that use it point at the
    // live modem.
    QTest::addColumn<QString>("book"); // the phonebook; %1 the modem's device
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("pppd");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("no such entry") << "[Other]\nDevice=%1\n" << "555" << true << 623
                                   << "В телефонной книге нет соединения Zerengal.";
    QTest::newRow("the entry names no modem") << "[Zerengal]\nPhoneNumber=555\n" << "555" << true << 901
                                              << "В соединении Zerengal не указан модем.";
    // The entry is found despite the letter case, and a device name without a path is looked up
    // under /dev/.
    QTest::newRow("the modem is not there (entry name in other letter case)")
        << "[ZERENGAL]\nDevice=ttyNONE9\n" << "555" << true << 902 << "Модем /dev/ttyNONE9 не найден.";
    QTest::newRow("not a device") << "[Zerengal]\nDevice=/etc/passwd\n" << "555" << true << 902
                                  << "/etc/passwd не является устройством модема.";
    QTest::newRow("a speed that is no number") << "[Zerengal]\nDevice=%1\nSpeed=fast\n" << "555" << true << 904
                                               << "Неверная скорость порта в соединении Zerengal: fast.";
    QTest::newRow("no number anywhere") << "[Zerengal]\nDevice=%1\n" << "P" << true << 905
                                        << "Не указан номер телефона.";
    QTest::newRow("a sign no modem dials") << "[Zerengal]\nDevice=%1\n" << "555;ATH" << true << 906
                                           << "Номер телефона «555;ATH» содержит недопустимые знаки.";
    // The zero byte inside the entry's number is shown as "?" in the message.
    QTest::newRow("a zero byte in the entry's number")
        << QString("[Zerengal]\r\nDevice=%1\r\nPhoneNumber=555") + QChar(0) + "\r\n" << "" << true << 906
        << "Номер телефона «555?» содержит недопустимые знаки.";
    // false passed to UsePppdStandIn leaves no pppd to find, and the dial is refused with 909.
    QTest::newRow("pppd not installed") << "[Zerengal]\nDevice=%1\n" << "555" << false << 909
                                        << "Не найдена программа pppd: установите пакет ppp.";
}

void TestDialLib::refused()
{
    QFETCH(QString, book);
    QFETCH(QString, number);
    QFETCH(bool, pppd);
    QFETCH(int, code);
    QFETCH(QString, text);

    Workspace ws;
    ModemSimulator modem;
    QVERIFY2(modem.start({"connect"}), qPrintable(modem.error()));
    ws.writeText("phonebook.ini", QString(book).replace("%1", modem.device()));
    const QString log = ws.file("pppd.log");
    pelmartest::UsePppdStandIn({"up"}, log, pppd);

    const dialabi::RasDialParams p = params(number);
    dialabi::RasConnHandle handle = 0;
    char error[dialabi::kErrorTextSize] = {};
    // A refused dial returns its code directly, with the message in cp1251 in the error buffer.
    QCOMPARE(m_library.RasDial(&p, &record, dialabi::kNotifierType1, &handle, error), code);
    QCOMPARE(cp1251::decode(error, qsizetype(std::strlen(error))), text);
    // The handle stays 0, and within 100 ms no state arrives, pppd never starts (no log file) and
    // the modem gets no command.
    QCOMPARE(handle, dialabi::RasConnHandle(0));
    QTest::qWait(100);
    QVERIFY(reported().isEmpty());
    QVERIFY(!QFile::exists(log));
    QCOMPARE(modem.commands(), QStringList());
}

// The library reads the phonebook as the settings dialog, through the INI
// store, reads and shows it: the modem it names, absent here, is the one
// the library says it cannot find.
void TestDialLib::phonebookAsTheSettingsReadIt_data()
{
    QTest::addColumn<QByteArray>("book");
    // A lone CR ends lines, as CRLF and LF do in the other rows.
    QTest::newRow("lines ended by a lone CR") << QByteArray("[Zerengal]\rDevice=ttyNONE1\rPhoneNumber=555\r");
    QTest::newRow("line ends mixed, last line without one")
        << QByteArray("[Other]\r\nDevice=ttyNONE2\r[Zerengal]\nSpeed=9600\rDevice=ttyNONE3");
    // A line starting with ';' is a comment, so ttyNONE5 is the device.
    QTest::newRow("a comment holds no key") << QByteArray("[Zerengal]\r\n;Device=ttyNONE4\r\nDevice=ttyNONE5\r\n");
    QTest::newRow("blanks and quotes around the value")
        << QByteArray("[Zerengal]\r\n  Device = \"ttyNONE6\" \r\n");
    // Section names match regardless of case; the first matching section and its first key win,
    // giving ttyNONE7.
    QTest::newRow("the first section of the name, its first key")
        << QByteArray("[ZERENGAL]\nDevice=ttyNONE7\nDevice=ttyNONE8\n[Zerengal]\nDevice=ttyNONE9\n");
}

void TestDialLib::phonebookAsTheSettingsReadIt()
{
    QFETCH(QByteArray, book);
    Workspace ws;
    ws.writeBytes("phonebook.ini", book);
    QString device;
    // The device that CRasClient reads must be one of the absent ttyNONE names.
    QCOMPARE(CRasClient().GetEntryDeviceName("Zerengal", device), 0);
    QVERIFY(device.startsWith("ttyNONE"));
    pelmartest::UsePppdStandIn({"up"}, ws.file("pppd.log"));

    const dialabi::RasDialParams p = params("555");
    dialabi::RasConnHandle handle = 0;
    char error[dialabi::kErrorTextSize] = {};
    // RasDial fails with 902 naming /dev/ plus that same device, so both readers picked the same
    // entry and key.
    QCOMPARE(m_library.RasDial(&p, &record, dialabi::kNotifierType1, &handle, error), 902);
    QCOMPARE(cp1251::decode(error, qsizetype(std::strlen(error))), "Модем /dev/" + device + " не найден.");
}

PELMAR_TEST_MAIN(TestDialLib)
#include "tst_diallib.moc"
