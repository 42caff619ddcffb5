#include "fonts.h"

#include <QApplication>
#include <QStringList>

namespace fonts {

namespace {

struct Substitute {
    const char* windowsFamily;
    const char* families; // tried in order, separated by ","
};

// The Liberation families match the Windows ones letter for letter; the
// Croscore families are their twins under other names.
constexpr Substitute kSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans,Arimo"},
    {"Arial", "Liberation Sans,Arimo"},
    {"Arial Cyr", "Liberation Sans,Arimo"},
    {"Times New Roman", "Liberation Serif,Tinos"},
    {"Courier New", "Liberation Mono,Cousine"},
    {"Courier New Cyr", "Liberation Mono,Cousine"},
};

} // namespace

void SetUp()
{
    for (const Substitute& s : kSubstitutes)
        QFont::insertSubstitutions(QString::fromLatin1(s.windowsFamily),
                                   QString::fromLatin1(s.families).split(QLatin1Char(',')));
    QApplication::setFont(FormFont());
}

QFont FormFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

} // namespace fonts
