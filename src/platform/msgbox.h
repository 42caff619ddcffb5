#pragma once
// The three kinds of message box the program uses, behind one wrapper that
// tests answer by setting the next answer.

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace msgbox {

// Button sets, icons and answers carry the values of the Windows message box
// so that the flags read the same as in the program's texts.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;

inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;

inline constexpr int MB_DEFBUTTON2 = 0x100;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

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

// The program's title, used as the caption of simple boxes and of the
// standard exception box.
QString ApplicationTitle();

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
