#pragma once
// Modal dialogs, file dialogs and the input query, behind wrappers that tests
// answer instead of a user.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace dialogs {

// Shows a dialog modally and returns its result (QDialog::Accepted = OK,
// QDialog::Rejected = Cancel). Under test the handler registered for the
// dialog's class answers instead.
int ExecModal(QDialog* dialog);

// The open-file dialog of the program: filter in the form
// "Текстовые файлы|*.txt|Все файлы|*.*".
class TOpenDialog {
public:
    QString FileName;
    QString Filter;
    QString Title;
    QString InitialDir;
    QString DefaultExt;
    int FilterIndex = 1;
    bool Execute(QWidget* parent = nullptr);
};

// The input query: asks for one line of text. Returns false on Cancel.
// With singleByte set the edit takes only characters Windows-1251 can hold,
// for texts that go into the program's files.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool singleByte = false);

// A fixed dialog border: the dialog keeps the size of its form.
void FixBorder(QDialog* dialog);

// The width a window's frame needs to show its whole title.
int TitleBarWidth(const QWidget* window);

// Places a window in the middle of the screen of its owner (or the first
// screen).
void CentreOnDesktop(QWidget* window);

// ---- test hook -------------------------------------------------------------
using Handler = std::function<int(QDialog*)>;

void SetTestMode(bool on);
bool TestMode();
// A handler for every dialog of a class (the C++ class name, e.g. "TPasswordDlg").
void SetHandler(const QString& className, Handler handler);
// A handler for the next dialog of a class only; taken before SetHandler's.
void QueueHandler(const QString& className, Handler handler);
// The next open-file answer: a path, or an empty text for Cancel.
void QueueFileAnswer(const QString& path);
// The next input-query answer: a text, or nullopt for Cancel.
void QueueInputAnswer(std::optional<QString> answer);
// Class names of the dialogs shown so far under test, in order.
QStringList Executed();
// Prompts of the input queries so far under test.
QStringList InputPrompts();
void ClearTestState();

} // namespace dialogs
