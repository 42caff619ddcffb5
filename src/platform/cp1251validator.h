#pragma once
// An edit validator that takes only characters Windows-1251 can hold, for
// values that are stored single-byte (passwords, scrambled keys).

#include <QValidator>

class Cp1251Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
