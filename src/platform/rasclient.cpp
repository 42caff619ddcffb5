/*
 * Keeps dial-up phonebook entries as sections of an INI file and gives texts for error codes.
 * CreateEntry and EditEntry fill TRasEntryDlg, run it modally, and hand its values to SaveEntry.
 * EditEntry first reads the stored device, speed and number. Codes queued with
 * QueueRasDialogResult make the next dialog call return that code instead of showing the dialog,
 * one code per call in the order queued.
 */
#include "rasclient.h"

#include "platform/cp1251.h"
#include "platform/diallibrary.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/rasentrydlg.h"

#include <QLineEdit>
#include <QComboBox>
#include <QList>

namespace {

constexpr int kErrorInvalidParameter = 87;
constexpr int kErrorNoCode = 804;
constexpr int kMaxEntryName = 256;

const QString kDevice = QStringLiteral("Device");
const QString kSpeed = QStringLiteral("Speed");
const QString kPhoneNumber = QStringLiteral("PhoneNumber");

// This queue is shared by CreateEntry and EditEntry, and takeQueued pops the oldest code.
QList<int> g_queued;

bool takeQueued(int& code)
{
    if (g_queued.isEmpty())
        return false;
    code = g_queued.takeFirst();
    return true;
}

} // namespace

void QueueRasDialogResult(int code)
{
    g_queued.append(code);
}

QString CRasClient::PhonebookPath()
{
    return QStringLiteral(".\\phonebook.ini");
}

int CRasClient::GetErrorString(int code, int extendedCode, QString& text) const
{
    Q_UNUSED(extendedCode);
    // The failure text is set first so every failing path leaves it; the found cases overwrite it.
    text = QStringLiteral("Fail to get error string");
    if (code == 0)
        return kErrorNoCode;
    switch (code) {
    case kErrorCannotOpenPhonebook:
        text = QStringLiteral("Не удается открыть файл телефонной книги.");
        return 0;
    case kErrorCannotFindEntry:
        text = QStringLiteral("Не удается найти запись в телефонной книге.");
        return 0;
    case kErrorCannotWritePhonebook:
        text = QStringLiteral("Не удается записать файл телефонной книги.");
        return 0;
    default: break;
    }
    // The dial errors are the dial library's.
    DialLibrary lib;
    QString libText;
    if (lib.Load() && lib.ErrorString(code, libText)) {
        text = libText;
        return 0;
    }
    return kErrorInvalidParameter;
}

int CRasClient::ValidateEntryName(const QString& entryName) const
{
    // The cheap checks run first, and the phonebook is opened only for a name that passes them. A
    // name with brackets or control characters is refused, since it would clash with the INI
    // section syntax.
    if (entryName.isEmpty() || entryName.size() > kMaxEntryName || entryName.trimmed() != entryName
        || !cp1251::canEncode(entryName))
        return kErrorInvalidName;
    for (const QChar c : entryName)
        if (c < QLatin1Char(' ') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            return kErrorInvalidName;
    const TIniFile book(PhonebookPath());
    return book.SectionExists(entryName) ? kErrorAlreadyExists : 0;
}

int CRasClient::CreateEntry(const QString& entryName, const QString& phoneNumber)
{
    int code = 0;
    if (takeQueued(code))
        return code;
    TRasEntryDlg dlg(true);
    dlg.editName->setText(entryName);
    dlg.editPhone->setText(phoneNumber);
    // A cancelled dialog is not an error: it returns 0 and nothing is written.
    if (dialogs::ExecModal(&dlg) != QDialog::Accepted)
        return 0;
    return SaveEntry(dlg.EntryName(), dlg.DeviceName(), dlg.Speed(), dlg.PhoneNumber());
}

int CRasClient::EditEntry(const QString& entryName)
{
    int code = 0;
    if (takeQueued(code))
        return code;
    QString device;
    // A missing entry is reported here as 259, not as the 623 that GetEntryDeviceName gives.
    if (GetEntryDeviceName(entryName, device) != 0)
        return kErrorNoMoreItems;
    const TIniFile book(PhonebookPath());
    TRasEntryDlg dlg(false);
    dlg.setWindowTitle(QStringLiteral("Соединение ") + entryName);
    dlg.editName->setText(entryName);
    dlg.SetDevice(device);
    dlg.SetSpeed(book.ReadString(entryName, kSpeed, QString()));
    dlg.editPhone->setText(book.ReadString(entryName, kPhoneNumber, QString()));
    if (dialogs::ExecModal(&dlg) != QDialog::Accepted)
        return 0;
    // The stored name is saved, not the dialog's, since the name field is read-only when editing.
    return SaveEntry(entryName, dlg.DeviceName(), dlg.Speed(), dlg.PhoneNumber());
}

int CRasClient::GetEntryDeviceName(const QString& entryName, QString& deviceName) const
{
    deviceName.clear();
    if (entryName.isEmpty())
        return kErrorCannotFindEntry;
    const TIniFile book(PhonebookPath());
    if (!book.SectionExists(entryName))
        return kErrorCannotFindEntry;
    deviceName = book.ReadString(entryName, kDevice, QString());
    return 0;
}

int CRasClient::SaveEntry(const QString& entryName, const QString& deviceName, const QString& speed,
                          const QString& phoneNumber)
{
    // Any EIniFileException raised while opening or writing the book is reported as 624.
    try {
        TIniFile book(PhonebookPath());
        book.WriteString(entryName, kDevice, deviceName);
        book.WriteString(entryName, kSpeed, speed);
        book.WriteString(entryName, kPhoneNumber, phoneNumber);
    } catch (const EIniFileException&) {
        return kErrorCannotWritePhonebook;
    }
    return 0;
}
