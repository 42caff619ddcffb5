#pragma once
// Edits that take only characters Windows-1251 can hold, for values that are
// stored or sent single-byte: a validator for line edits, and a memo that
// refuses such characters whether they are typed, pasted or dropped.

#include <QPlainTextEdit>
#include <QValidator>

class Cp1251Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A text that holds a character the code page has not is refused whole, as
// the validator refuses it in a line edit; the program's own setPlainText is
// not checked.
class Cp1251PlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
