#pragma once
// Input that is stored in Windows-1251 takes only characters it can hold.

#include <QValidator>

class QPlainTextEdit;

// An edit validator that takes only characters Windows-1251 can hold.
class Cp1251Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The same for a multi-line edit: typed, pasted or dropped text that holds
// a character Windows-1251 cannot is refused with a beep, and the edit keeps
// what it held before.
void RestrictToCp1251(QPlainTextEdit* edit);
