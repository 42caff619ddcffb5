#include "dialogs.h"

#include "cp1251.h"
#include "cp1251validator.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QtDebug>

namespace dialogs {
namespace {

bool g_testMode = false;
QHash<QString, Handler> g_handlers;
QHash<QString, QList<Handler>> g_queued;
QList<QString> g_fileAnswers;
QList<std::optional<QString>> g_inputAnswers;
QStringList g_executed;
QStringList g_prompts;

// "Текстовые файлы|*.txt|Все файлы|*.*" -> "Текстовые файлы (*.txt);;Все файлы (*.*)";
// a description that ends in its own "(...)" is taken as it is.
QString qtFilter(const QString& filter, QString* selected, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "Текстовые файлы (*.txt)|*.txt" already names its masks
        if (parts[i].trimmed().endsWith(QLatin1Char(')')))
            out << parts[i];
        else
            out << QStringLiteral("%1 (%2)").arg(parts[i], masks);
    }
    if (selected && index >= 1 && index <= out.size())
        *selected = out[index - 1];
    return out.join(QStringLiteral(";;"));
}

// A dialog not placed by its own code opens in the middle of its owner's
// screen, which the maximised main window fills: also while that window is
// still taking its size, as it does when start-up opens the first dialogs.
void placeCentred(QDialog* dialog)
{
    if (dialog->testAttribute(Qt::WA_Moved) || dialog->isVisible())
        return;
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    else if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    CentreOnDesktop(dialog);
}

} // namespace

int ExecModal(QDialog* dialog)
{
    placeCentred(dialog);
    if (g_testMode) {
        const QString cls = QString::fromLatin1(dialog->metaObject()->className());
        g_executed << cls;
        Handler h;
        auto q = g_queued.find(cls);
        if (q != g_queued.end() && !q->isEmpty())
            h = q->takeFirst();
        else if (g_handlers.contains(cls))
            h = g_handlers.value(cls);
        if (!h) {
            qWarning("dialogs: no test answer for %s; taken as Cancel", qPrintable(cls));
            dialog->setResult(QDialog::Rejected);
            return QDialog::Rejected;
        }
        const int r = h(dialog);
        dialog->setResult(r);
        return r;
    }
    return dialog->exec();
}

namespace {

bool hasTestHandler(const QString& className)
{
    return !g_queued.value(className).isEmpty() || g_handlers.contains(className);
}

// Qt's own file dialog sizes its columns for English texts: the size, the
// type ("Текстовый документ") and the date take the width they need, and
// once the folder is listed the dialog widens, as far as the screen allows,
// until every column is in sight.
void fitFileColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    QHeaderView* header = view->header();
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, view, header] {
        QTimer::singleShot(0, &dialog, [&dialog, view, header] {
            header->resizeSections(QHeaderView::ResizeToContents);
            int length = 0;
            for (int column = 0; column < header->count(); ++column)
                length += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
            const int missing = length - view->viewport()->width();
            const QScreen* screen = dialog.screen();
            if (missing <= 0 || !screen)
                return;
            const QRect room = screen->availableGeometry();
            const int width = qMin(dialog.width() + missing, room.width());
            const int left = qMax(room.left(), dialog.x() - (width - dialog.width()) / 2);
            dialog.resize(width, dialog.height());
            dialog.move(left, dialog.y());
        });
    });
}

} // namespace

bool TOpenDialog::Execute(QWidget* parent)
{
    // Under test the queued answers stand for the dialog, unless a test
    // looks at the dialog itself.
    if (g_testMode && !hasTestHandler(QStringLiteral("QFileDialog"))) {
        g_executed << QStringLiteral("TOpenDialog");
        const QString answer = g_fileAnswers.isEmpty() ? QString() : g_fileAnswers.takeFirst();
        if (answer.isEmpty())
            return false;
        FileName = answer;
        return true;
    }
    QString selected;
    const QString filter = qtFilter(Filter, &selected, FilterIndex);
    QString start = InitialDir;
    if (!FileName.isEmpty())
        start = QDir(InitialDir).filePath(FileName);
    QFileDialog dialog(parent, Title, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!selected.isEmpty())
        dialog.selectNameFilter(selected);
    fitFileColumns(dialog);
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

void FixBorder(QDialog* dialog)
{
    dialog->setWindowFlags((dialog->windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                           ~Qt::WindowContextHelpButtonHint);
    dialog->setFixedSize(dialog->size());
}

int TitleBarWidth(const QWidget* window)
{
    // The window manager writes the title in the desktop's own sans-serif,
    // bold, between the window icon and three buttons; most Linux desktops
    // centre it in the frame, so that the buttons' room is kept on both
    // sides of it.
    constexpr int kButtonsRoom = 64;
    QFont title(QStringLiteral("Sans Serif"), 9, QFont::Bold);
    title.setStyleHint(QFont::SansSerif);
    return QFontMetrics(title).horizontalAdvance(window->windowTitle()) + 2 * kButtonsRoom;
}

void CentreOnDesktop(QWidget* window)
{
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool singleByte)
{
    // Under test the queued answers stand for the dialog, unless a test
    // looks at the dialog itself.
    const QString dialogClass = QStringLiteral("QInputDialog");
    if (g_testMode && g_queued.value(dialogClass).isEmpty() && !g_handlers.contains(dialogClass)) {
        g_prompts << prompt;
        std::optional<QString> answer = g_inputAnswers.isEmpty() ? std::optional<QString>(value)
                                                                 : g_inputAnswers.takeFirst();
        if (!answer)
            return false;
        // what the edit would not have taken is not typed in
        if (singleByte && !cp1251::canEncode(*answer))
            return false;
        value = *answer;
        return true;
    }
    QInputDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(value);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        if (singleByte)
            edit->setValidator(new Cp1251Validator(edit));
        // The dialog takes the width of its edit and prompt, which is less
        // than a long caption needs.
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        edit->setMinimumWidth(TitleBarWidth(&dialog) - margins.left() - margins.right());
    }
    if (ExecModal(&dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

void SetTestMode(bool on) { g_testMode = on; }
bool TestMode() { return g_testMode; }
void SetHandler(const QString& className, Handler handler) { g_handlers.insert(className, std::move(handler)); }
void QueueHandler(const QString& className, Handler handler) { g_queued[className].append(std::move(handler)); }
void QueueFileAnswer(const QString& path) { g_fileAnswers.append(path); }
void QueueInputAnswer(std::optional<QString> answer) { g_inputAnswers.append(std::move(answer)); }
QStringList Executed() { return g_executed; }
QStringList InputPrompts() { return g_prompts; }
void ClearTestState()
{
    g_handlers.clear();
    g_queued.clear();
    g_fileAnswers.clear();
    g_inputAnswers.clear();
    g_executed.clear();
    g_prompts.clear();
}

} // namespace dialogs
