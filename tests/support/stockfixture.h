#pragma once
// A small price list and INI file for the order form's tests, and the way
// to open the form on them.

#include "orders/formstock.h"
#include "testsupport.h"

#include <QStringList>
#include <memory>

namespace stockfixture {

// The header line, three groups and five wares (one a dollar ware, names in
// both letter cases); see stockfixture.cpp for the fields.
QString PriceList();
// A price list of the given ware lines under the header "!01.07.2006;28.5".
QString PriceListOf(const QStringList& wareLines);
// An INI file for an enrolled buyer with two clients and the extra lines.
QStringList Ini(const QStringList& extra = {});

// Opens and shows the order form in the workspace's current folder.
std::unique_ptr<TFormStock> Open();
// Closes the form, answering "No" to the save question if it is asked.
void CloseWithoutSaving(std::unique_ptr<TFormStock>& form);

// Types text into a widget character by character.
void Type(QWidget* w, const QString& text);

} // namespace stockfixture
