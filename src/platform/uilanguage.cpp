/*
 * Makes Qt's own texts and locale Russian. PrepareSystemLocale briefly sets LC_ALL so that Qt
 * takes a Russian system locale, Install sets the default locale and loads Qt's Russian
 * translations, and ShowFontStylesInRussian renames the style entries of a font dialog for display
 * only. Style names are translated word by word through one fixed table, used both by the dialog's
 * style list delegate and by its style edit.
 */
#include "uilanguage.h"

#include <QCoreApplication>
#include <QFontDialog>
#include <QHash>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTranslator>

namespace uilanguage {
namespace {

// A style name word by word; a name with a word not known is left as it is.
QString russianStyle(const QString& style)
{
    // Keys are lower case; each word is lowercased before lookup, so "Bold Italic" gives
    // "полужирный курсив" and then "Полужирный курсив".
    static const QHash<QString, QString> kWords{
        {QStringLiteral("regular"), QStringLiteral("обычный")},
        {QStringLiteral("normal"), QStringLiteral("обычный")},
        {QStringLiteral("book"), QStringLiteral("обычный")},
        {QStringLiteral("roman"), QStringLiteral("обычный")},
        {QStringLiteral("italic"), QStringLiteral("курсив")},
        {QStringLiteral("oblique"), QStringLiteral("наклонный")},
        {QStringLiteral("bold"), QStringLiteral("полужирный")},
        {QStringLiteral("semibold"), QStringLiteral("полужирный")},
        {QStringLiteral("demibold"), QStringLiteral("полужирный")},
        {QStringLiteral("extrabold"), QStringLiteral("сверхжирный")},
        {QStringLiteral("ultrabold"), QStringLiteral("сверхжирный")},
        {QStringLiteral("heavy"), QStringLiteral("жирный")},
        {QStringLiteral("black"), QStringLiteral("чёрный")},
        {QStringLiteral("medium"), QStringLiteral("средний")},
        {QStringLiteral("light"), QStringLiteral("светлый")},
        {QStringLiteral("extralight"), QStringLiteral("сверхсветлый")},
        {QStringLiteral("ultralight"), QStringLiteral("сверхсветлый")},
        {QStringLiteral("thin"), QStringLiteral("тонкий")},
        {QStringLiteral("hairline"), QStringLiteral("тончайший")},
        {QStringLiteral("condensed"), QStringLiteral("узкий")},
        {QStringLiteral("semicondensed"), QStringLiteral("полуузкий")},
        {QStringLiteral("expanded"), QStringLiteral("широкий")},
    };
    QStringList words;
    for (const QString& word : style.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto found = kWords.constFind(word.toLower());
        // One unknown word leaves the whole name as it was, e.g. "Bold Caption" stays "Bold
        // Caption".
        if (found == kWords.constEnd())
            return style;
        words << *found;
    }
    // A name that is empty or made only of spaces comes back unchanged, and text[0] below always
    // has a character.
    if (words.isEmpty())
        return style;
    QString text = words.join(QLatin1Char(' '));
    // Only the first letter of the whole name is raised; later words stay in lower case.
    text[0] = text[0].toUpper();
    return text;
}

class RussianStyleNames : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the text drawn for an item changes; the item's data, by which the dialog chooses, keeps
    // the font's own name.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return russianStyle(QStyledItemDelegate::displayText(value, locale));
    }
};

} // namespace

void PrepareSystemLocale()
{
    // LC_ALL outweighs every other locale variable.
    const QByteArray old = qgetenv("LC_ALL");
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    (void)QLocale::system();
    // had tells a variable set to an empty value apart from one that was not set at all, so each
    // is restored as it was.
    if (had)
        qputenv("LC_ALL", old);
    else
        qunsetenv("LC_ALL");
}

void Install(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The translator belongs to the application object; when the qtbase Russian file is not found
    // it is deleted and Qt stays untranslated.
    auto* qtRussian = new QTranslator(&app);
    if (qtRussian->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtRussian);
    else
        delete qtRussian;
}

void ShowFontStylesInRussian(QFontDialog& dialog)
{
    // The dialog's lists and their edits, in the order it makes them:
    // family, style, size.
    const QList<QListView*> lists = dialog.findChildren<QListView*>(Qt::FindDirectChildrenOnly);
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    // Fewer than three lists or edits means the dialog is not laid out as expected, and nothing is
    // changed.
    if (lists.size() < 3 || edits.size() < 3)
        return;
    lists[1]->setItemDelegate(new RussianStyleNames(lists[1]));
    QLineEdit* style = edits[1];
    const auto show = [style](const QString& text) {
        const QString shown = russianStyle(text);
        // The Russian name is unknown to the table and comes back unchanged, so setText fires
        // textChanged only once more and the handler stops there.
        if (shown != text)
            style->setText(shown);
    };
    QObject::connect(style, &QLineEdit::textChanged, style, show);
    // the style the dialog started on
    show(style->text());
}

} // namespace uilanguage
