#include "dialogs.h"

#include "cp1251.h"
#include "cp1251validator.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QScreen>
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

} // namespace

int ExecModal(QDialog* dialog)
{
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

bool TOpenDialog::Execute(QWidget* parent)
{
    if (g_testMode) {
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
    const QString chosen = QFileDialog::getOpenFileName(parent, Title, start, filter, &selected);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

void FixBorder(QDialog* dialog)
{
    dialog->setWindowFlags((dialog->windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                           ~Qt::WindowContextHelpButtonHint);
    dialog->setFixedSize(dialog->size());
}

void CentreOnDesktop(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool singleByte)
{
    if (g_testMode) {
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
    if (singleByte)
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setValidator(new Cp1251Validator(edit));
    if (dialog.exec() != QDialog::Accepted)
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
