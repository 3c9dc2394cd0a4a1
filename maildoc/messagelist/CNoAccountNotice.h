#pragma once
// What the message list shows while the profile has no mail account and the folder no rows: "No
// mail account yet." and an "Add Account..." button, centred over the list's empty page. It lies on
// the list's viewport and takes the list's palette (text on the base colour), so it follows the
// theme and scales with the fonts. UI thread.

#include <QWidget>

class QAbstractItemView;
class QLabel;
class QPushButton;

class CNoAccountNotice : public QWidget
{
    Q_OBJECT
public:
    // Covers the view's viewport, following its size; hidden until Update says otherwise.
    explicit CNoAccountNotice(QAbstractItemView* view);

    // Shown when the profile has no account and the view no rows.
    void Update();

    QPushButton* GetButton() const { return m_button; }

signals:
    void addAccountRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAbstractItemView* m_view;
    QLabel* m_text;
    QPushButton* m_button;
};
