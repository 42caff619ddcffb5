// The program-folder check: at every start the program compares its own
// folder with the one recorded in the INI file and offers to move every
// local folder setting below its own folder.

#include "app/mainform.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QDir>

void TMainForm::CheckMainDir(TIniFile& ini)
{
    const QString p = ProgramFolder();
    const QString mainDir = ini.ReadString(QStringLiteral("Update"), QStringLiteral("MainDir"), QString());
    if (p.toUpper() == mainDir.toUpper())
        return;
    const QString text = QStringLiteral("Программа находится в каталоге : ") + p
                         + QStringLiteral(",\r\nотличном от указанного в ini-файле : ") + mainDir
                         + QStringLiteral(".\r\nИсправить ini-файл ?");
    if (msgbox::Application(text, QStringLiteral("Неверный каталог"), msgbox::MB_YESNO | msgbox::MB_ICONWARNING)
        != msgbox::IDYES)
        return;

    const QString sep = QDir::separator();
    auto templ = [&](const QString& section, const QString& key, const QString& fallback) {
        QString name = ExtractFileName(ini.ReadString(section, key, QString()));
        if (ini.ReadString(section, key, QString()).isEmpty())
            name = fallback;
        return p + QStringLiteral("Report") + sep + name;
    };
    const QString priceXlt = templ(QStringLiteral("PriceList"), QStringLiteral("PriceXLT"), QStringLiteral("priceKvr.xlt"));
    ini.WriteString(QStringLiteral("PriceList"), QStringLiteral("LocalDir"), p);
    ini.WriteString(QStringLiteral("PriceList"), QStringLiteral("PriceXLT"), priceXlt);
    ini.WriteString(QStringLiteral("Order"), QStringLiteral("LocalOrdDir"), p + QStringLiteral("Ord") + sep);
    ini.WriteString(QStringLiteral("Order"), QStringLiteral("LocalOrdArcDir"), p + QStringLiteral("OrdArc") + sep);
    ini.WriteString(QStringLiteral("Order"), QStringLiteral("OrderXLT"),
                    templ(QStringLiteral("Order"), QStringLiteral("OrderXLT"), QStringLiteral("orderKvr.xlt")));
    ini.WriteString(QStringLiteral("Docs"), QStringLiteral("LocalDocDir"), p + QStringLiteral("Doc") + sep);
    ini.WriteString(QStringLiteral("Docs"), QStringLiteral("LocalDocArcDir"), p + QStringLiteral("DocArc") + sep);
    ini.WriteString(QStringLiteral("Otkaz"), QStringLiteral("LocalDir"), p + QStringLiteral("Otk") + sep);
    ini.WriteString(QStringLiteral("Izves"), QStringLiteral("LocalDir"), p + QStringLiteral("Izv") + sep);
    ini.WriteString(QStringLiteral("Izves"), QStringLiteral("LocalArcDir"), p + QStringLiteral("IzvArc") + sep);
    ini.WriteString(QStringLiteral("Update"), QStringLiteral("LocalDir"), p + QStringLiteral("Update") + sep);
    ini.WriteString(QStringLiteral("Update"), QStringLiteral("MainDir"), p);
    ini.WriteString(QStringLiteral("Letter"), QStringLiteral("LocalDir"), p + QStringLiteral("Let") + sep);
    ini.WriteString(QStringLiteral("Letter"), QStringLiteral("LocalArcDir"), p + QStringLiteral("LetArc") + sep);
    ini.WriteString(QStringLiteral("Ini"), QStringLiteral("LocalDir"), p + QStringLiteral("Ini") + sep);
}
