#pragma once
// A static splitter: a fixed number of panes in one row or one column, each with an ideal size
// and a minimum. It carries what the component's splitter kinds share: pane slots addressed by
// (row, column), the sizes and minimums, the active pane, and the least size the splitter needs.
// The toolkit's splitter does the layout, the bars' hit-testing and drawing; the kinds decide
// what a bar does with the mouse (see CFocusedSplitterWnd, CFixedSplitterWnd).
// Thread: UI thread only.

#include "maildoc/mailbox/SplitMath.h"

#include <QPointer>
#include <QSplitter>
#include <functional>
#include <vector>

class CSplitterWnd : public QSplitter
{
    Q_OBJECT
public:
    // One of rows and columns must be 1: panes are either side by side or one above the other.
    CSplitterWnd(int rows, int columns, QWidget* parent = nullptr);
    ~CSplitterWnd() override;

    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }

    // Puts a widget into a pane (the splitter takes it over; the previous pane widget is deleted).
    // False when (row, column) is outside the splitter or the widget is null.
    bool SetPane(int row, int column, QWidget* pane);
    // Null for an empty pane or one outside the splitter.
    QWidget* GetPane(int row, int column) const;
    // The pane that holds the keyboard focus, or else the one that held it last; null when none has.
    QWidget* GetActivePane() const;

    // Ideal size and minimum of a column (row). The ideal size of every pane but the last is kept
    // when the splitter is resized; the last pane takes what is left. An ideal size of 0 for the
    // last pane means "what is left".
    void SetColumnInfo(int column, int ideal, int minimum);
    void SetRowInfo(int row, int ideal, int minimum);
    // Current size (as laid out) and minimum. False outside the splitter.
    bool GetColumnInfo(int column, int& current, int& minimum) const;
    bool GetRowInfo(int row, int& current, int& minimum) const;

    // The splitter's border on each side and the gap a bar takes.
    int GetBorder() const { return frameWidth(); }
    int GetGap() const { return handleWidth(); }
    // The panes along the axis the bars move on, with their current sizes and minimums. The
    // minimum of a pane that is itself a splitter is at least what that splitter needs.
    std::vector<SplitMath::TPaneInfo> AxisPanes() const;

    // The least size this splitter can be laid out in without squeezing a pane that the user sized
    // (every pane but the last keeps its current size) and without any pane below its minimum,
    // nested splitters included. Layouts and frames use it as the window's minimum size.
    QSize minimumSizeHint() const override;

protected:
    // The kinds give their bars' class here: the panes (and so the bars) are made while this base
    // is being constructed, when an override of createHandle would not be called yet.
    using HandleFactory = std::function<QSplitterHandle*(Qt::Orientation)>;
    CSplitterWnd(int rows, int columns, QWidget* parent, HandleFactory makeHandle);
    QSplitterHandle* createHandle() override;

    // Splitter index of the slot (row, column), or -1.
    int SlotIndex(int row, int column) const;
    // Applies the ideal sizes along the axis (after creation or a change of the column/row info).
    void ApplyIdealSizes();
    // Tells the layouts around that the least size may have changed.
    void SizesChanged();

private:
    struct TInfo
    {
        int ideal = 0;
        int minimum = 0;
    };
    // The infos along the axis (columns of a 1-row splitter, rows of a 1-column one) and the one
    // across it.
    std::vector<TInfo>& AxisInfo();
    const std::vector<TInfo>& AxisInfo() const;
    int CrossMinimum() const;
    void OnFocusChanged(QWidget* now);

    HandleFactory m_makeHandle;
    int m_rows;
    int m_columns;
    std::vector<TInfo> m_rowInfo;
    std::vector<TInfo> m_columnInfo;
    // The widgets given to SetPane, by slot (null while a slot is empty).
    std::vector<QPointer<QWidget>> m_panes;
    QPointer<QWidget> m_lastActive;
    QMetaObject::Connection m_focusConnection;
};
