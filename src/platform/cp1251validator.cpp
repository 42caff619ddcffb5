/*
 * Keeps edits to text that Windows-1251 can hold, and beeps and counts each refusal through
 * SignalRefusal. A line edit gets a validator that judges the whole input at once, refusing it
 * when any character cannot be encoded and, for a record field, when it holds ';'. A plain-text
 * edit is watched through its signals instead: text that cannot be encoded is replaced by the last
 * storable text, and the cursor goes back to where it stood in it.
 */
#include "cp1251validator.h"

#include "cp1251.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <memory>

namespace {
// Counts every SignalRefusal call for the life of the process; RefusalsSignalled reads it.
int g_refusals = 0;
} // namespace

void SignalRefusal()
{
    ++g_refusals;
    QApplication::beep();
}

int RefusalsSignalled()
{
    return g_refusals;
}

Cp1251Validator::Cp1251Validator(QObject* parent, bool recordField) : QValidator(parent), m_recordField(recordField)
{
    // A typed or pasted text the edit refuses (here or at its length).
    if (auto* edit = qobject_cast<QLineEdit*>(parent))
        connect(edit, &QLineEdit::inputRejected, edit, [] { SignalRefusal(); });
}

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    if (m_recordField && input.contains(QLatin1Char(';')))
        return Invalid;
    return cp1251::canEncode(input) ? Acceptable : Invalid;
}

void RestrictToCp1251(QPlainTextEdit* edit)
{
    // The last text that could be stored, and where the cursor stood in it.
    struct State {
        QString text;
        int position = 0;
        // Set while the handler puts the old text back, so that its own setPlainText is not taken
        // for new input.
        bool restoring = false;
    };
    auto state = std::make_shared<State>();
    state->text = edit->toPlainText();
    QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, edit, [edit, state] {
        // Cursor moves are kept only while the text is still the stored one, so a move made by an
        // edit that is about to be refused cannot replace the position to restore.
        if (!state->restoring && edit->toPlainText() == state->text)
            state->position = edit->textCursor().position();
    });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, state] {
        if (state->restoring)
            return;
        const QString text = edit->toPlainText();
        if (cp1251::canEncode(text)) {
            state->text = text;
            state->position = edit->textCursor().position();
            return;
        }
        state->restoring = true;
        edit->setPlainText(state->text);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(qMin(state->position, int(state->text.size())));
        edit->setTextCursor(cursor);
        state->restoring = false;
        SignalRefusal();
    });
}
