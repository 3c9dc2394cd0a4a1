#pragma once
// The grey strip at the left of a message header with the row labels in bold, light on the
// theme's shadow colour, right-aligned. In the write window, with the address-book pane shown, the To, Cc and
// Bcc labels become buttons that add the pane's selection to that row. User-interface thread.

#include "maildoc/frames/MailHeaderRows.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QWidget>

class QPushButton;

class CMailHeaderTitleWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CMailHeaderTitleWnd(QWidget* parent = nullptr);

    // The strip's colours in a palette: labels that read on it in light and dark themes alike.
    struct TColours
    {
        QColor background, text;
    };
    static TColours StripColours(const QPalette& palette);

    // Before Create: the rows, whether the pane may exist and is shown, the window to tell about
    // button presses, and the fonts (labels bold, buttons normal).
    void Configure(const THeaderRowPositions& rows, bool paneAllowed, bool paneShown, QObject* notify,
                   const QFont& normalFont, const QFont& boldFont);
    void Create();
    int GetWidth() const { return m_width; }
    int GetLabelHeight() const { return m_labelHeight; }
    void ShowButtons(bool show);
    bool ButtonsShown() const { return m_buttonsShown; }
    QPushButton* Button(int row) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    THeaderRowPositions m_rows{};
    bool m_paneAllowed = false;
    bool m_buttonsShown = false;
    QPointer<QObject> m_notify;
    QFont m_normalFont, m_boldFont;
    int m_widestLabel = 0;
    int m_labelHeight = 0;
    int m_width = 0;
    QPushButton* m_buttons[3] = {nullptr, nullptr, nullptr};
};
