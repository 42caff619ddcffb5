#pragma once
// A product group of the price list: a line "." + name ";" code [";"].

#include <QString>

class TWarGroup {
public:
    static constexpr int NameWidth = 49;
    static constexpr int GroupCodWidth = 5;

    TWarGroup() = default;
    // The group line without its leading ".".
    explicit TWarGroup(QString line);

    QString Name;
    QString GroupCod;
};
