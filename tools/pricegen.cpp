/*
 * Builds a pseudo-random pharmacy price list from fixed tables of groups, ware names, dosage
 * forms, makers, units and notes. A single Mersenne Twister seeded from the options drives every
 * random choice, so the same seed and count give the same text on the same day. Expiry dates are
 * counted from the current date. A header line carries the date and rate, group lines are spread
 * through the wares, and each ware line joins 19 fields with semicolons.
 */
#include "pricegen.h"

#include <QDate>
#include <QStringList>

#include <random>

namespace {

// Each entry is a group name and its three-digit code, and ware lines cite that code in their
// group field.
const char* const kGroups[][2] = {
    {"Анальгетики и жаропонижающие", "001"}, {"Антибиотики", "002"},
    {"Сердечно-сосудистые средства", "003"}, {"Витамины и минералы", "004"},
    {"Средства от простуды", "005"},          {"Желудочно-кишечные средства", "006"},
    {"Антисептики", "007"},                   {"Перевязочные материалы", "008"},
    {"Глазные капли", "009"},                 {"Детское питание", "010"},
    {"Гомеопатия", "011"},                    {"Медицинская техника", "012"},
};

const char* const kBases[] = {
    "Парацетамол", "Ибупрофен", "Анальгин", "Аскорбиновая кислота", "Амоксициллин", "Азитромицин",
    "Ципрофлоксацин", "Эналаприл", "Амлодипин", "Бисопролол", "Лозартан", "Аторвастатин", "Метформин",
    "Омепразол", "Панкреатин", "Лоперамид", "Активированный уголь", "Хлоргексидин", "Перекись водорода",
    "Йод", "Бинт стерильный", "Лейкопластырь", "Вата хирургическая", "Тетрациклин", "Левомицетин",
    "Нафтизин", "Ксилометазолин", "Амброксол", "Бромгексин", "Мукалтин", "Валидол", "Корвалол",
    "Глицин", "Магне B6", "Кальций D3", "Поливитамины", "Рибоксин", "Дротаверин", "Папаверин",
    "Диклофенак", "Нимесулид", "Кетопрофен", "Цетиризин", "Лоратадин", "Супрастин", "Фурацилин",
    "Тауфон", "Альбуцид", "Смекта", "Регидрон", "Термометр медицинский", "Тонометр механический",
    "Шприц 5 мл", "Шприц 2 мл", "Маска медицинская", "Перчатки смотровые", "Пипетка глазная",
};

const char* const kForms[] = {
    "табл. 500мг №10", "табл. 200мг №20", "табл. п/о 50мг №30", "капс. 250мг №16", "капс. 20мг №14",
    "р-р д/ин. 2мл №10", "сироп 100мл", "капли 10мл", "мазь 30г", "гель 50г", "спрей наз. 15мл",
    "пор. д/р-ра 5г №10", "супп. рект. №10", "р-р 1% 100мл", "фл. 25мл", "шт.", "уп. №50", "",
};

const char* const kMakers[] = {
    "Медфарм ОАО",   "Биохим ЗАО",   "Северфарм",     "Уралбиомед", "Волгафарм ОАО",
    "Фарматекс Лтд", "Новомед АО",   "Химпром-Фарма", "Алтайвитамин", "Балтфарм",
    "Pharmatex Ltd", "Medica S.A.",  "Dolphin Pharma", "Kestrel GmbH", "",
};

const char* const kUnits[] = {"уп", "шт", "фл", "туб", "амп"};
const char* const kInfo[] = {
    "", "", "", "Хранить при температуре не выше 25 С", "Отпуск по рецепту", "Без рецепта",
    "Хранить в защищенном от света месте", "Акция: при заказе от 10 уп. скидка",
};

} // namespace

QString GeneratePriceList(const PriceGenOptions& o)
{
    std::mt19937 rng(o.seed);
    // pick(n) returns 0..n-1 by taking the generator's output modulo n, so n must be positive.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int groups = int(std::size(kGroups));
    QString text;
    text.reserve(o.count * 200);
    text += QStringLiteral("!%1;%2;\n").arg(o.date, o.rate);
    const QDate today = QDate::currentDate();
    for (int i = 0; i < o.count; ++i) {
        // group lines interleaved with the wares
        if (i % qMax(1, o.count / groups) == 0 && i / qMax(1, o.count / groups) < groups) {
            // A group line comes before every count/groups-th ware, stepping through kGroups in
            // order and stopping after the last one. For example, count 300 over 12 groups puts
            // group lines before wares 0, 25, …, 275. Count 5 gives a step of 1, so only the first
            // five groups appear.
            const auto& g = kGroups[i / qMax(1, o.count / groups)];
            text += QStringLiteral(".%1;%2;\n").arg(QString::fromUtf8(g[0]), QString::fromUtf8(g[1]));
        }
        const QString base = QString::fromUtf8(kBases[pick(int(std::size(kBases)))]);
        const QString form = QString::fromUtf8(kForms[pick(int(std::size(kForms)))]);
        // The empty form in kForms leaves the bare base name.
        const QString name = form.isEmpty() ? base : base + QLatin1Char(' ') + form;
        // The party is a six-digit number from 100000 to 999999.
        const QString party = QString::number(100000 + pick(900000));
        // The series is a capital Latin letter A to Z followed by four digits from 1000 to 9999.
        const QString series = QStringLiteral("%1%2").arg(QChar(u'A' + pick(26))).arg(1000 + pick(9000));
        // The ware's group code is drawn on its own, so it need not match the group line above it.
        const QString group = QString::fromUtf8(kGroups[pick(groups)][1]);
        const QString maker = QString::fromUtf8(kMakers[pick(int(std::size(kMakers)))]);
        // Expiry lies 30 to 1229 days ahead. In one case of three, only the month and year are
        // written.
        const QDate expiry = today.addDays(30 + pick(1200));
        const QString before = pick(3) == 0 ? expiry.toString(QStringLiteral("MM.yyyy"))
                                            : expiry.toString(QStringLiteral("dd.MM.yyyy"));
        const QString unit = QString::fromUtf8(kUnits[pick(int(std::size(kUnits)))]);
        const QString inPack = QString::number(1 + pick(50));
        // One ware in five gets zero stock directly, and the rest draw 0 to 1999, which can also
        // give zero.
        const QString stock = QString::number(pick(5) == 0 ? 0 : pick(2000));
        const bool dollar = pick(25) == 0;
        // One ware in 25 is priced in dollars at 0.50 to 200.49 with four decimals. The others
        // cost 5.00 to 2504.99 with two decimals.
        const double price = dollar ? 0.5 + pick(20000) / 100.0 : 5 + pick(250000) / 100.0;
        const QString basePrc = QString::asprintf(dollar ? "%.4f" : "%.2f", price);
        // One ware in three gets a price 10% above the base price, and the rest leave it empty.
        // Both this field and field 12 (97% of the base) use two decimals even for dollar wares.
        const QString gos = pick(3) == 0 ? QString::asprintf("%.2f", price * 1.1) : QString();
        const QString field12 = QString::asprintf("%.2f", price * 0.97);
        const QString nds = pick(4) == 0 ? QStringLiteral("20") : QStringLiteral("10");
        const QString gn = pick(5) == 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString isNew = pick(12) == 0 ? QStringLiteral("1") : QStringLiteral("0");
        // Codes run upward from 10000 by index, so they are unique within one list.
        const QString code = QString::number(10000 + i);
        const QString dollarFlag = dollar ? QStringLiteral("1") : QStringLiteral("0");
        const QString beforeFlag = pick(20) == 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString info = QString::fromUtf8(kInfo[pick(int(std::size(kInfo)))]);
        const QStringList fields{name, party, series, group,  maker, before,     unit,       inPack, stock, gos,
                                 basePrc, field12, nds, gn, isNew, code, dollarFlag, beforeFlag, info};
        // Every ware line, including the last, ends with a semicolon before its newline.
        text += fields.join(QLatin1Char(';')) + QStringLiteral(";\n");
    }
    return text;
}
