#pragma once
// A splitter whose bars cannot be dragged: the bars leave every mouse press, release, double-click
// and move to the default handling, so no drag can ever start. The layout is the static layout of
// CSplitterWnd.
// Thread: UI thread only.

#include "maildoc/mailbox/SplitterWnd.h"

class CFixedSplitterWnd : public CSplitterWnd
{
    Q_OBJECT
public:
    CFixedSplitterWnd(int rows, int columns, QWidget* parent = nullptr);
};
