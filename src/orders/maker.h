#pragma once
// One distinct maker named in the price list.

#include <QString>

class TMaker {
public:
    static constexpr int NameWidth = 49;

    TMaker() = default;
    explicit TMaker(const QString& name) : Name(name.left(NameWidth)) {}

    QString Name;
};
