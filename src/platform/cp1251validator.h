#pragma once
// Input that is stored in Windows-1251 takes only characters it can hold.

#include <QValidator>

class QPlainTextEdit;

// An edit validator that takes only characters Windows-1251 can hold; a
// field kept inside a ";"-separated record takes no ";" either, since it
// would split the record. Set on a line edit, its refusals give the sign of
// SignalRefusal.
class Cp1251Validator : public QValidator {
    Q_OBJECT
public:
    explicit Cp1251Validator(QObject* parent = nullptr, bool recordField = false);
    State validate(QString& input, int& pos) const override;

private:
    bool m_recordField;
};

// The same for a multi-line edit: typed, pasted or dropped text that holds
// a character Windows-1251 cannot is refused with the sign of
// SignalRefusal, and the edit keeps what it held before.
void RestrictToCp1251(QPlainTextEdit* edit);

// The one sign that input was refused, whatever refused it: the system's
// simple beep.
void SignalRefusal();
// How many refusals were signalled so far, for tests.
int RefusalsSignalled();
