#include "uilanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace uilanguage {

void PrepareSystemLocale()
{
    // LC_ALL outweighs every other locale variable.
    const QByteArray old = qgetenv("LC_ALL");
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    (void)QLocale::system();
    if (had)
        qputenv("LC_ALL", old);
    else
        qunsetenv("LC_ALL");
}

void Install(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* qtRussian = new QTranslator(&app);
    if (qtRussian->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtRussian);
    else
        delete qtRussian;
}

} // namespace uilanguage
