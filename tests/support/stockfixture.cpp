/*
 * Test helpers for the stock form: they build price-list and settings text, open the form while
 * setting the global FormStock, close it past its save question, and type text into widgets.
 * CloseWithoutSaving undoes what Open sets up, including any message-box answers still queued.
 */
#include "stockfixture.h"

#include "orders/fields.h"
#include "platform/msgbox.h"

#include <QLabel>

namespace stockfixture {

QString PriceListOf(const QStringList& wareLines)
{
    // Opens with the same header line as PriceList, and every ware line, the last included, ends
    // with a newline.
    return QStringLiteral("!01.07.2006;28.5\n") + wareLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString PriceList()
{
    // Name;Party;Series;GroupCod;Maker;DateBefore;EdIzm;InPack;StockQnt;GosPrc;
    // BasePrc;Field12;NDS;GNFlag;NewFlag;WarCod;DollarFlag;BeforeFlag;DopInfo
    return QStringLiteral(
        "!01.07.2006;28.5\n"
        ".Антибиотики;002\n"
        "Амоксициллин капс.;P1;S1;002;Биохим;15.06.06;уп;16;5;;100.00;;10;1;0;1001;0;0;Рецепт\n"
        ".Перевязка;007;\n"
        "Анальгин табл.;P2;S2;7;Медфарм;02.2008;уп;10;100;;10.00;;10;0;1;1002;0;1;\n"
        "Бинт стерильный;P3;S3;007;Биохим;03.2008;шт;1;0;;5.50;;20;0;0;1003;0;0;\n"
        ".Витамины;4\n"
        "амброксол сироп;P4;S4;004;Медфарм;;фл;1;20;;2.1234;;10;0;0;1004;1;0;\n"
        "Аскорбинка;P5;S5;004;;;уп;1;50;;1.00;;0;1;1;1005;0;0;\n");
}

QStringList Ini(const QStringList& extra)
{
    QStringList lines{"[Client]", "Buyer=77;Аптека Берёзка;ООО Берёзка;123-45-67;ул. Лесная, 1;7701;",
                      "Customer=123;Склад;ООО Склад;;;;", "1=11;Первая;ООО Первая;;;;", "2=22;Вторая;;;;;",
                      "[Setting]", "KA=0.05", "KB1=0", "KB2=0", "KC=0", "Fin=0", "[Order]", "LocalOrdDir=.\\Ord\\"};
    // extra lines "[Section]" or "key=value" go after the section they name
    QString section;
    // For example, {"[Order]", "LocalOrdDir=X", "[New]", "A=1"} replaces the LocalOrdDir line,
    // appends the missing "[New]" at the end and puts "A=1" after it. A header already present is
    // not repeated, but the lines after it go into that section.
    for (const QString& l : extra) {
        if (l.startsWith(QLatin1Char('['))) {
            section = l;
            if (!lines.contains(l))
                lines << l;
            continue;
        }
        // A key line before any header finds no section, so at is -1 and end stays 0, and the line
        // is inserted at the very top.
        const qsizetype at = lines.indexOf(section);
        // Matching on "key=" keeps "K=1" from replacing "KA=0.05". Every line of the section with
        // that key is replaced; when none matches, the line goes at the section's end.
        const QString key = l.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        qsizetype end = at + 1;
        while (end < lines.size() && !lines[end].startsWith(QLatin1Char('[')))
            ++end;
        bool replaced = false;
        for (qsizetype i = at + 1; i < end; ++i)
            if (lines[i].startsWith(key)) {
                lines[i] = l;
                replaced = true;
            }
        if (!replaced)
            lines.insert(end, l);
    }
    return lines;
}

std::unique_ptr<TFormStock> Open()
{
    auto form = std::make_unique<TFormStock>(nullptr);
    // Points the global FormStock at the new form, while the caller owns it through the returned
    // pointer.
    FormStock = form.get();
    form->resize(1000, 600);
    form->show();
    return form;
}

void CloseWithoutSaving(std::unique_ptr<TFormStock>& form)
{
    // an order saved as it stands is not asked about
    if (form && ScanDouble(form->labelSum->text()) != 0)
        msgbox::QueueAnswers({msgbox::IDNO});
    form.reset();
    // Unused answers are cleared so they cannot answer a later test's boxes.
    msgbox::ClearAnswers();
}

void Type(QWidget* w, const QString& text)
{
    // Each character goes as a key click with Key_unknown and the character as its text, so the
    // widget receives text without a key code.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace stockfixture
