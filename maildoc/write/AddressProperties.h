#pragma once
// The person properties dialog for one address of a header row, titled as given. The address
// book's editor provides the full dialog; until it does, a plain read-only one stands in (a weak
// default, overridden by a definition elsewhere). Modal; tests script it as "PersonProperties".

#include <QString>

class QWidget;

void ShowAddressProperties(QWidget* parent, const QString& title, const QString& displayName,
                           const QString& address);
