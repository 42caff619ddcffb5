#pragma once
// Notice files as the supplier writes them, for tests: seven header lines,
// item lines, the total line and comment lines.

#include <QString>
#include <QStringList>

namespace pelmartest {

// The text of a notice file; line 3 names the consignee, line 6 is
// "!order;…;number;date". Items are whole item lines; an empty total leaves
// the total line out.
inline QString noticeText(const QString& order, const QString& number, const QString& date,
                          const QStringList& items, const QString& total = QString(),
                          const QStringList& comments = {})
{
    QStringList lines{"!77;Аптека;ООО Аптека № 5;(812) 111-22-33;Невский 1;7801;",
                      "!12;Сеть;ООО Сеть;;;;",
                      "!33;Склад;ООО Склад Север;(812) 222-00-11;Литейный 5;7802;",
                      "!",
                      "!0.5;1;30;14;2;0;0",
                      "!" + order + ";1;" + number + ";" + date,
                      "!Д-15;4107"};
    lines += items;
    if (!total.isEmpty())
        lines << "!" + total;
    for (const QString& c : comments)
        lines << "." + c;
    return lines.join('\n') + '\n';
}

// An item line of twenty fields: name, code, batch, price, quantity, then
// series, expiry date, maker and the rest.
inline QString noticeItem(const QString& name, const QString& price, const QString& quantity,
                          const QString& series = "SER1", const QString& before = "01.01.2027",
                          const QString& maker = "Фармстандарт", const QString& percND = "98.5")
{
    return QStringList{name,      "1234",     "56",          price,        quantity, series, before,
                       maker,     "Россия",   "10130000/1",  "РОСС RU.1",  "01.01.2026", "10",   "0.02",
                       "5",       percND,     "11.20",       "01.02.2023", "123/45",     "доп. сведения"}
        .join(';');
}

} // namespace pelmartest
