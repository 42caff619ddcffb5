// The modem dial-up of the FTP exchange dialog. [Dialup] TypeDialer chooses
// how the connection is made:
//   0  the program does not dial: the connection is the system's business
//      and the FTP connection follows at once;
//   1  the dial library dials the phonebook entry "Zerengal"; the FTP run
//      starts when the library reports the connection (the poll below);
//   2  the outside dialer ([Dialup] Tonwell) is started and not waited for;
//      the FTP connection follows at once.
//
// The dial library reports the states of a dial through a callback that may
// run on a thread of its own. The callback only records the state and posts
// its texts to the dialog; everything else happens on the GUI thread.

#include "linkftp.h"

#include "platform/cp1251.h"
#include "platform/diallibrary.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/rasclient.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTextCursor>

#include <cstring>
#include <mutex>

namespace {

// Program-wide, because the callback has no dialog argument: the entries of
// the dial library, the connection of the dial under way and the dialog that
// the callback reports to (the newest one that prepared a dial-up).
dialabi::RasDialProc RasDialProc = nullptr;
dialabi::RasHangUpProc RasHangUpProc = nullptr;
dialabi::RasConnHandle RasConnHandle = 0;

std::mutex g_callbackMutex;
TLinkFTP* g_callbackDialog = nullptr;

// A text into a field of the dial parameters: Windows-1251, cut to the
// field's room, ended by a zero byte.
template <std::size_t N>
void putField(char (&field)[N], const QString& text)
{
    QByteArray bytes;
    if (!cp1251::encode(text, bytes)) {
        bytes.clear();
        for (const QChar ch : text) {
            const int code = cp1251::codeOf(ch);
            bytes.append(char(code < 0 ? '?' : code));
        }
    }
    const std::size_t n = qMin<std::size_t>(std::size_t(bytes.size()), N - 1);
    std::memcpy(field, bytes.constData(), n);
    field[n] = '\0';
}

// A line added to the log, the caret after it.
void addLogLine(QPlainTextEdit* memo, const QString& line)
{
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
    memo->setTextCursor(cursor);
}

// The password leaves memory once the library has its copy.
void wipe(dialabi::RasDialParams& params)
{
    volatile char* p = reinterpret_cast<volatile char*>(&params);
    for (std::size_t i = 0; i < sizeof params; ++i)
        p[i] = 0;
}

} // namespace

// One call per connection state, on whatever thread the dial library uses.
extern "C" void RasDialCallback(dialabi::RasConnHandle connection, std::uint32_t message, int state,
                                std::uint32_t error, std::uint32_t extendedError)
{
    Q_UNUSED(connection);
    Q_UNUSED(message);
    Q_UNUSED(error);
    Q_UNUSED(extendedError);
    const std::lock_guard<std::mutex> lock(g_callbackMutex);
    TLinkFTP* dlg = g_callbackDialog;
    if (!dlg)
        return;
    const QString text = dlg->FDialLib ? dlg->FDialLib->StateText(state) : QString();
    QString status;
    if (state == dialabi::kStateConnected)
        status = QStringLiteral("* Соединение установлено *");
    else if (state == dialabi::kStateDisconnected)
        status = QStringLiteral("* Занято *");
    const int serial = dlg->FDialSerial;
    // The texts are posted before the state is recorded, so the poll finds
    // them waiting when it sees the state.
    QMetaObject::invokeMethod(
        dlg, [dlg, text, status, serial] { dlg->DialStateReported(text, status, serial); }, Qt::QueuedConnection);
    if (state == dialabi::kStateConnected) {
        dlg->FConnected = 1;
    } else if (state == dialabi::kStateDisconnected) {
        ++dlg->FAttempt;
        dlg->FBusy = 1;
    }
}

void TLinkFTP::PrepareDialup()
{
    FDialLib = std::make_unique<DialLibrary>();
    FDialLib->Load();
    {
        const std::lock_guard<std::mutex> lock(g_callbackMutex);
        g_callbackDialog = this;
        RasDialProc = FDialLib->RasDial;
        RasHangUpProc = FDialLib->RasHangUp;
    }
    FConnected = 0;

    const TIniFile ini(IniPath);
    FDialUser = inikeys::Read(ini, inikeys::DialupUserOrAnonymous);
    FDialPassword = UnscramblePassword(inikeys::Read(ini, inikeys::DialupPassword));
    FDialDomain = inikeys::Read(ini, inikeys::DialupDomain);
    if (inikeys::Read(ini, inikeys::DialupUse1))
        FPhone = inikeys::Read(ini, inikeys::DialupPhone);
    else if (inikeys::Read(ini, inikeys::DialupUse2))
        FPhone = inikeys::Read(ini, inikeys::DialupPhone2);
    else if (inikeys::Read(ini, inikeys::DialupUse3))
        FPhone = inikeys::Read(ini, inikeys::DialupPhone3);
    else
        FPhone = inikeys::Read(ini, inikeys::DialupPhone);
    if (inikeys::Read(ini, inikeys::DialupPulse) == 1 && !FPhone.startsWith(QLatin1Char('P')))
        FPhone.prepend(QLatin1Char('P'));
    FDialType = inikeys::Read(ini, inikeys::DialupTypeDialer);
    if (FDialType == 1)
        FDialType = 3;
    FEntryName = DialupEntryName;
    FAttempt = 1;
}

bool TLinkFTP::Dial()
{
    switch (FDialType) {
    case 0:
        return true;
    case 2: {
        const QString command = inikeys::Read(TIniFile(IniPath), inikeys::DialupTonwell);
        const int code = WinExec(command);
        if (code < 32) {
            msgbox::Simple(LaunchErrorText(code, command));
            return false;
        }
        return true;
    }
    case 3:
        break;
    default:
        return false;
    }

    if (!FDialLib || !FDialLib->Loaded() || !RasDialProc) {
        addLogLine(Memo(), FDialLib ? FDialLib->ErrorText() : QString());
        return false;
    }
    dialabi::RasDialParams params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof params;
    putField(params.szEntryName, FEntryName);
    putField(params.szPhoneNumber, FPhone);
    putField(params.szCallbackNumber, QStringLiteral("*"));
    putField(params.szUserName, FDialUser);
    putField(params.szPassword, FDialPassword);
    putField(params.szDomain, FDialDomain.isEmpty() ? QStringLiteral("*") : FDialDomain);
    params.dwSubEntry = 0;
    params.dwCallbackId = 0;

    QString device;
    CRasClient().GetEntryDeviceName(FEntryName, device);
    addLogLine(Memo(), device);
    setStatusText(QStringLiteral("Набираем номер : ") + FPhone + QStringLiteral(".   Попытка : ")
                  + QString::number(FAttempt));
    HangUp();

    char errorText[dialabi::kErrorTextSize] = {};
    const int result = RasDialProc(&params, &RasDialCallback, dialabi::kNotifierType1, &RasConnHandle, errorText);
    wipe(params);
    if (result != 0) {
        // nothing is under way
        RasConnHandle = 0;
        errorText[sizeof errorText - 1] = '\0';
        addLogLine(Memo(), cp1251::decode(errorText, qsizetype(std::strlen(errorText))));
    }
    return false;
}

void TLinkFTP::HangUp()
{
    if (RasConnHandle != 0) {
        if (RasHangUpProc)
            RasHangUpProc(RasConnHandle);
        RasConnHandle = 0;
        ++FDialSerial;
    }
    // what was reported belongs to the connection that is gone
    FConnected = 0;
    FBusy = 0;
}

void TLinkFTP::Timer1Timer()
{
    if (!FUseModem || (!FConnected && !FBusy))
        return;
    // the texts of the states reported so far come first
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QPointer<TLinkFTP> self(this);
    // a connection reported again while the run goes on changes nothing
    if (FConnected.exchange(0) && !FRunning) {
        ConnectToServer();
        if (!self || cancelled())
            return;
        RunJobs();
        if (!self)
            return;
    }
    if (FBusy.exchange(0)) {
        HangUp();
        btnStartClick();
    }
}

void TLinkFTP::DialStateReported(const QString& text, const QString& status, int serial)
{
    if (serial != FDialSerial)
        return;
    if (!text.isEmpty()) {
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Memo()->insertPlainText(plain);
    }
    if (!status.isEmpty())
        setStatusText(status);
}

void TLinkFTP::ReleaseDialup()
{
    if (FUseModem)
        HangUp();
    {
        const std::lock_guard<std::mutex> lock(g_callbackMutex);
        if (g_callbackDialog == this) {
            g_callbackDialog = nullptr;
            RasDialProc = nullptr;
            RasHangUpProc = nullptr;
        }
    }
    FDialLib.reset();
}
