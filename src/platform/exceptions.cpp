#include "exceptions.h"

#include "msgbox.h"

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString())
{
}

void ShowException(const std::exception& e)
{
    QString text;
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        text = ex->Message();
    else
        text = QString::fromUtf8(e.what());
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    msgbox::Application(text, msgbox::ApplicationTitle(), msgbox::MB_OK | msgbox::MB_ICONERROR);
}
