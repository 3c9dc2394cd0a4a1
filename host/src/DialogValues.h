#pragma once
// Fills a dialog's fields from scripted values keyed by the fields' object names: line edits take
// text, spin boxes numbers, check boxes booleans, combo boxes the item data (or the index when no
// item has that data). Names that match no field are returned, so a script cannot fail silently.

#include <QStringList>
#include <QVariantMap>

class QWidget;

QStringList ApplyDialogValues(QWidget* dialog, const QVariantMap& values);
