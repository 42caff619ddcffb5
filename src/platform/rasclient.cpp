#include "rasclient.h"

#include <QList>

namespace {

constexpr int kErrorInvalidParameter = 87;
constexpr int kErrorNoCode = 804;

QList<int> g_queued;

int dialogResult(int own)
{
    return g_queued.isEmpty() ? own : g_queued.takeFirst();
}

} // namespace

void QueueRasDialogResult(int code)
{
    g_queued.append(code);
}

int CRasClient::GetErrorString(int code, int extendedCode, QString& text) const
{
    Q_UNUSED(extendedCode);
    text = QStringLiteral("Fail to get error string");
    if (code == 0)
        return kErrorNoCode;
    switch (code) {
    case kErrorCannotOpenPhonebook:
        text = QStringLiteral("Не удается открыть файл телефонной книги.");
        return 0;
    default:
        return kErrorInvalidParameter;
    }
}

int CRasClient::CreateEntry()
{
    return dialogResult(kErrorCannotOpenPhonebook);
}

int CRasClient::EditEntry(const QString& entryName)
{
    Q_UNUSED(entryName);
    return dialogResult(kErrorCannotOpenPhonebook);
}
