// The program-folder check: at every start the program compares its own
// folder with the one recorded in the INI file and offers to move every
// local folder setting below its own folder.

#include "app/inikeys.h"
#include "app/mainform.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QDir>

void TMainForm::CheckMainDir(TIniFile& ini)
{
    const QString p = ProgramFolder();
    const QString mainDir = inikeys::Read(ini, inikeys::UpdateMainDir);
    // Case is ignored, so "C:\Pelmar\" and "c:\PELMAR\" count as the same folder and nothing is
    // asked.
    if (p.toUpper() == mainDir.toUpper())
        return;
    const QString text = QStringLiteral("Программа находится в каталоге : ") + p
                         + QStringLiteral(",\r\nотличном от указанного в ini-файле : ") + mainDir
                         + QStringLiteral(".\r\nИсправить ini-файл ?");
    // Only Yes rewrites the file. No leaves it as it is, so the question comes again at the next
    // start.
    if (msgbox::Application(text, QStringLiteral("Неверный каталог"), msgbox::MB_YESNO | msgbox::MB_ICONWARNING)
        != msgbox::IDYES)
        return;

    const QString sep = QDir::separator();
    // Keeps the file name of the current template and moves it into the program's Report folder.
    // An empty setting takes the fallback name. A template at D:\Old\x.xlt becomes p, "Report",
    // the separator, then x.xlt.
    auto templ = [&](const inikeys::TextKey& key, const QString& fallback) {
        QString name = ExtractFileName(inikeys::Read(ini, key));
        if (inikeys::Read(ini, key).isEmpty())
            name = fallback;
        return p + QStringLiteral("Report") + sep + name;
    };
    const QString priceXlt = templ(inikeys::OrEmpty(inikeys::PriceListPriceXLT), QStringLiteral("priceKvr.xlt"));
    inikeys::Write(ini, inikeys::PriceListLocalDir, p);
    inikeys::Write(ini, inikeys::PriceListPriceXLT, priceXlt);
    inikeys::Write(ini, inikeys::OrderLocalOrdDir, p + QStringLiteral("Ord") + sep);
    inikeys::Write(ini, inikeys::OrderLocalOrdArcDir, p + QStringLiteral("OrdArc") + sep);
    inikeys::Write(ini, inikeys::OrderOrderXLT,
                   templ(inikeys::OrEmpty(inikeys::OrderOrderXLT), QStringLiteral("orderKvr.xlt")));
    inikeys::Write(ini, inikeys::DocsLocalDocDir, p + QStringLiteral("Doc") + sep);
    inikeys::Write(ini, inikeys::DocsLocalDocArcDir, p + QStringLiteral("DocArc") + sep);
    inikeys::Write(ini, inikeys::OtkazLocalDir, p + QStringLiteral("Otk") + sep);
    inikeys::Write(ini, inikeys::IzvesLocalDir, p + QStringLiteral("Izv") + sep);
    inikeys::Write(ini, inikeys::IzvesLocalArcDir, p + QStringLiteral("IzvArc") + sep);
    inikeys::Write(ini, inikeys::UpdateLocalDir, p + QStringLiteral("Update") + sep);
    // Recording the program folder makes the comparison match at the next start.
    inikeys::Write(ini, inikeys::UpdateMainDir, p);
    inikeys::Write(ini, inikeys::LetterLocalDir, p + QStringLiteral("Let") + sep);
    inikeys::Write(ini, inikeys::LetterLocalArcDir, p + QStringLiteral("LetArc") + sep);
    inikeys::Write(ini, inikeys::IniLocalDir, p + QStringLiteral("Ini") + sep);
}
