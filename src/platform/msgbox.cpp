/*
 * Every box goes through show(). With the test hook on, no window appears: show() takes the next
 * queued answer (or the box's first button), records the box and tells the observer. Otherwise
 * showReal builds a QMessageBox from the flag bits and turns the clicked button back into an ID
 * answer. Application and Simple boxes are owned by the active modal widget, or else the active
 * window; System boxes have no owner.
 */
#include "msgbox.h"

#include "dialogs.h"
#include "exceptions.h"
#include "outcome.h"
#include "version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace msgbox {
namespace {

// State shared by the test hooks: g_answers is taken from the front, one per box, and g_shown
// grows until TakeShown or ClearTestState empties it.
bool g_testMode = false;
QList<int> g_answers;
QList<Shown> g_shown;
std::function<void(const Shown&)> g_observer;

// The answer of the leftmost button of the set in the low four bits; an unknown set counts as a
// lone OK. For example, MB_YESNO gives IDYES.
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

// A box of more than one button without a Cancel button (Yes and No; Abort,
// Retry and Ignore) leaves no way out but a choice: Escape and the window's
// close button do nothing, as on Windows.
class TChoiceBox : public QMessageBox {
public:
    explicit TChoiceBox(QWidget* owner) : QMessageBox(owner) {}
    // Set by showReal only when the box has no escape button.
    bool MustChoose = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (MustChoose && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (MustChoose) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// A box sizes itself to its text; a short text under a long caption would
// leave the window manager too narrow a title bar, and it cuts the caption.
void widenToCaption(QMessageBox& box)
{
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!text || !box.layout())
        return;
    box.layout()->activate();
    // The width the caption lacks. For example, a 400-pixel title bar over a 250-pixel minimum
    // layout widens the label by 150.
    const int missing = dialogs::TitleBarWidth(&box) - box.layout()->totalMinimumSize().width();
    if (missing > 0)
        text->setMinimumWidth(text->minimumSizeHint().width() + missing);
}

int showReal(QWidget* owner, const QString& text, const QString& caption, int flags)
{
    TChoiceBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    // Bits 0xF0 pick the icon; any other value leaves the box without one.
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
    QAbstractButton* escape = nullptr;
    int escapeAnswer = IDCANCEL;
    for (int i = 0; i < buttons.size(); ++i) {
        // Cancel and No reject the box, every other answer accepts it.
        const auto role = (buttons[i].answer == IDCANCEL || buttons[i].answer == IDNO)
                              ? QMessageBox::RejectRole
                              : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(QString::fromUtf8(buttons[i].text), role);
        // Bits 0xF00 give the index of the default button; 0x100 makes the second button the
        // default. An index past the last button sets no default.
        if (i == ((flags & 0xF00) >> 8))
            box.setDefaultButton(b);
        // Escape and the close button answer Cancel, or OK when it is the only button
        if (buttons[i].answer == IDCANCEL || buttons.size() == 1) {
            escape = b;
            escapeAnswer = buttons[i].answer;
        }
        map.append({b, buttons[i].answer});
    }
    if (escape) {
        box.setEscapeButton(escape);
    } else {
        box.MustChoose = true;
        // a title bar without the close button
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    widenToCaption(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& m : map)
        if (m.first == clicked)
            return m.second;
    // No listed button was clicked, so the box ended another way: the escape answer when there is
    // one, else the first button.
    return escape ? escapeAnswer : firstButton(flags);
}

int show(Kind kind, const QString& text, const QString& caption, int flags)
{
    if (g_testMode) {
        // Answers queued beyond the boxes shown stay for later boxes until ClearAnswers or
        // ClearTestState drops them.
        const int answer = g_answers.isEmpty() ? firstButton(flags) : g_answers.takeFirst();
        g_shown.append({kind, text, caption, flags, answer});
        if (g_observer)
            g_observer(g_shown.last());
        return answer;
    }
    QWidget* owner = nullptr;
    // System boxes keep a null owner.
    if (kind == Kind::Application || kind == Kind::Simple) {
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
    }
    return showReal(owner, text, caption, flags);
}

} // namespace

int Application(const QString& text, const QString& caption, int flags)
{
    return show(Kind::Application, text, caption, flags);
}

void Simple(const QString& text)
{
    // The answer is dropped: a single OK button has nothing to tell.
    show(Kind::Simple, text, ApplicationTitle(), MB_OK);
}

int System(const QString& text, const QString& caption, int flags)
{
    return show(Kind::System, text, caption, flags);
}

void Show(const TNotice& notice)
{
    switch (notice.Kind) {
    case TNotice::Box::Simple: Simple(notice.Text); break;
    case TNotice::Box::Application: Application(notice.Text, notice.Caption, notice.Flags); break;
    case TNotice::Box::System: System(notice.Text, notice.Caption, notice.Flags); break;
    }
}

void Show(const TOutcome& outcome)
{
    for (const TNotice& n : outcome.Notices())
        Show(n);
}

TTeller& Teller()
{
    struct BoxTeller : TTeller {
        void Tell(const TNotice& notice) override { Show(notice); }
    };
    // One static teller, shared by every window that asks for it.
    static BoxTeller teller;
    return teller;
}

void SetTestMode(bool on) { g_testMode = on; }
bool TestMode() { return g_testMode; }
void SetNextAnswer(int answer) { g_answers.append(answer); }
void QueueAnswers(const QList<int>& answers) { g_answers.append(answers); }
void ClearAnswers() { g_answers.clear(); }
QList<Shown> TakeShown()
{
    QList<Shown> out;
    // The swap hands over the record and leaves g_shown empty for the next boxes.
    out.swap(g_shown);
    return out;
}
// The reference stays valid, but its contents change with each box the hook answers.
const QList<Shown>& ShownSoFar() { return g_shown; }
void SetObserver(std::function<void(const Shown&)> observer)
{
    g_observer = std::move(observer);
}

// The hook itself stays as it is; only SetTestMode turns it off.
void ClearTestState()
{
    g_answers.clear();
    g_shown.clear();
    g_observer = nullptr;
}

} // namespace msgbox

void ShowException(const std::exception& e)
{
    msgbox::Show(ExceptionNotice(e));
}
