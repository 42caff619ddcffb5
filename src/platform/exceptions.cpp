/*
 * Builds each exception's UTF-8 copy for what() and turns a message or any std::exception into the
 * standard error notice.
 */
#include "exceptions.h"

#include "boxflags.h"
#include "version.h"

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString())
{
}

TNotice ErrorNotice(const QString& file, const QString& message)
{
    QString text = message.trimmed();
    // A final period is added only to non-empty text: "Disk full" becomes "Disk full.".
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return TNotice::Application(file, text, ApplicationTitle(), msgbox::MB_OK | msgbox::MB_ICONERROR);
}

TNotice ExceptionNotice(const std::exception& e)
{
    const auto* ex = dynamic_cast<const Exception*>(&e);
    return ErrorNotice(QString(), ex ? ex->Message() : QString::fromUtf8(e.what()));
}
