#pragma once
// The three kinds of message box the program uses, behind one wrapper that
// tests answer by setting the next answer, and a window's command run so
// that an exception ending it is shown in the standard error box.

#include "boxflags.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>

struct TNotice;
class TOutcome;
class TTeller;
class QWidget;

namespace msgbox {

enum class Kind {
    Application, // the application's message box (owned by the active window)
    Simple,      // the simple message box: text and an OK button
    System,      // the system message box without an owner window
};

// The application's message box: text, caption, buttons | icon.
int Application(const QString& text, const QString& caption, int flags);
// The simple message box: text and OK, captioned with the program's title.
void Simple(const QString& text);
// The system message box without owner window.
int System(const QString& text, const QString& caption, int flags);

// A notice of a lower layer in its box; an outcome's notices one after the
// other. For the windows: the layers below them tell through an outcome or
// a teller.
void Show(const TNotice& notice);
void Show(const TOutcome& outcome);
// A teller that shows each notice in its box at once, for a window to hand
// to the job it starts.
TTeller& Teller();

// ---- test hook -------------------------------------------------------------
struct Shown {
    Kind kind;
    QString text;
    QString caption;
    int flags;
    int answer;
};

// While the hook is on no box is shown: each box takes the next queued answer,
// or its first button when none is queued, and is recorded.
void SetTestMode(bool on);
bool TestMode();
void SetNextAnswer(int answer);
void QueueAnswers(const QList<int>& answers);
// Drops the answers that no box has taken.
void ClearAnswers();
QList<Shown> TakeShown();   // returns and clears the record
const QList<Shown>& ShownSoFar();
// Called with each box the hook answers, at the moment it would be shown.
void SetObserver(std::function<void(const Shown&)> observer);
void ClearTestState();

} // namespace msgbox

// The standard error box of an exception that ended a command
// (ExceptionNotice, exceptions.h).
void ShowException(const std::exception& e);

// Runs a command; an exception that escapes it ends the command and is shown
// in the standard error box. Returns false when that happened.
template <class F>
bool RunCommand(F&& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}
