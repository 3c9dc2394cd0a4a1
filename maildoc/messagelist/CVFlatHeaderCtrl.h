#pragma once
// The message list's column header: flat, in the button colours, every title drawn here so the
// sort column can carry a small sunken triangle (up ascending, down descending). The sort state is
// the header's own; QHeaderView's sort indicator is not used.
//
// Thread: UI thread only.

#include <QHeaderView>

class CVFlatHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CVFlatHeaderCtrl(QWidget* parent = nullptr);

    // With bold, titles use a bold (weight 700) copy of the header's font. Marks the header flat.
    void SetUpFlatHeader(bool bold);
    bool IsFlat() const { return m_flat; }
    // Puts the triangle on column (-1: none) pointing for that direction; returns the previous
    // sort column.
    int SetSortColumn(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }

    // Twice a blank of the header's font, at most 6 pixels.
    int Margin() const;
    // Where a section's title and, for the sort column, its triangle go (viewport coordinates of
    // the section rectangle given). The triangle's rectangle is empty for other columns.
    struct TitleLayout
    {
        QRect text;
        QRect triangle;
    };
    static TitleLayout LayoutTitle(const QRect& section, int margin, bool sortColumn, bool pressed);
    // The title as drawn: elided at the end to the text rectangle's width.
    QString DisplayedTitle(int logicalIndex) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRect SectionRect(int logicalIndex) const;
    void DrawTriangle(QPainter* p, const QRect& space, bool up) const;

    bool m_flat = false;
    bool m_bold = false;
    int m_sortColumn = -1;
    bool m_ascending = true;
    int m_pressed = -1;
};
