#include "cp1251validator.h"

#include "cp1251.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <memory>

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return cp1251::canEncode(input) ? Acceptable : Invalid;
}

void RestrictToCp1251(QPlainTextEdit* edit)
{
    // The last text that could be stored, and where the cursor stood in it.
    struct State {
        QString text;
        int position = 0;
        bool restoring = false;
    };
    auto state = std::make_shared<State>();
    state->text = edit->toPlainText();
    QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, edit, [edit, state] {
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
        QApplication::beep();
    });
}
