#include "msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace msgbox {
namespace {

bool g_testMode = false;
QList<int> g_answers;
QList<Shown> g_shown;

int firstButton(int flags)
{
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int cancelAnswer(int flags)
{
    switch (flags & 0x0F) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}

int showReal(QWidget* owner, const QString& text, const QString& caption, int flags)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Btn { const char* text; int answer; };
    QList<Btn> buttons;
    switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons = {{"OK", IDOK}, {"Отмена", IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{"Прервать", IDABORT}, {"Повтор", IDRETRY}, {"Пропустить", IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{"Да", IDYES}, {"Нет", IDNO}, {"Отмена", IDCANCEL}}; break;
    case MB_YESNO: buttons = {{"Да", IDYES}, {"Нет", IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{"Повтор", IDRETRY}, {"Отмена", IDCANCEL}}; break;
    default: buttons = {{"OK", IDOK}}; break;
    }
    QList<QPair<QAbstractButton*, int>> map;
    for (int i = 0; i < buttons.size(); ++i) {
        const auto role = (buttons[i].answer == IDCANCEL || buttons[i].answer == IDNO)
                              ? QMessageBox::RejectRole
                              : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(QString::fromUtf8(buttons[i].text), role);
        if (i == ((flags & 0xF00) >> 8))
            box.setDefaultButton(b);
        map.append({b, buttons[i].answer});
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& m : map)
        if (m.first == clicked)
            return m.second;
    return cancelAnswer(flags);
}

int show(Kind kind, const QString& text, const QString& caption, int flags)
{
    if (g_testMode) {
        const int answer = g_answers.isEmpty() ? firstButton(flags) : g_answers.takeFirst();
        g_shown.append({kind, text, caption, flags, answer});
        return answer;
    }
    QWidget* owner = nullptr;
    if (kind == Kind::Application || kind == Kind::Simple) {
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
    }
    return showReal(owner, text, caption, flags);
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Pelmar");
}

int Application(const QString& text, const QString& caption, int flags)
{
    return show(Kind::Application, text, caption, flags);
}

void Simple(const QString& text)
{
    show(Kind::Simple, text, ApplicationTitle(), MB_OK);
}

int System(const QString& text, const QString& caption, int flags)
{
    return show(Kind::System, text, caption, flags);
}

void SetTestMode(bool on) { g_testMode = on; }
bool TestMode() { return g_testMode; }
void SetNextAnswer(int answer) { g_answers.append(answer); }
void QueueAnswers(const QList<int>& answers) { g_answers.append(answers); }
QList<Shown> TakeShown()
{
    QList<Shown> out;
    out.swap(g_shown);
    return out;
}
const QList<Shown>& ShownSoFar() { return g_shown; }
void ClearTestState()
{
    g_answers.clear();
    g_shown.clear();
}

} // namespace msgbox
