/*
 * Finds each named widget below the dialog, sets it according to its type and collects the names
 * it could not use.
 */
#include "DialogValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>

QStringList ApplyDialogValues(QWidget* dialog, const QVariantMap& values)
{
    QStringList unknown;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A missing name gives null, which fails every cast below and so ends up in the unknown
        // list, as does a widget of an unsupported type.
        QWidget* w = dialog->findChild<QWidget*>(it.key());
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(it.value().toString());
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            t->setPlainText(it.value().toString());
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            s->setValue(it.value().toInt());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->setChecked(it.value().toBool());
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // Item data wins over position: 2 selects the entry whose data is 2, and the entry at
            // index 2 only if there is none. An editable box takes an unmatched string as its
            // text.
            const int byData = cb->findData(it.value());
            if (cb->isEditable() && byData < 0 && it.value().typeId() == QMetaType::QString)
                cb->setCurrentText(it.value().toString());
            else
                cb->setCurrentIndex(byData >= 0 ? byData : it.value().toInt());
        } else {
            unknown << it.key();
        }
    }
    return unknown;
}
