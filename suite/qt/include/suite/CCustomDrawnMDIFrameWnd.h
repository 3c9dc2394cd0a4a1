#pragma once
// The host's main frame with the suite's caption drawing (drawn by the desktop here; see
// CCustomDrawnMDIChildWnd). IsChildrenMaximized comes from the base.

#include "suite/CBaseMDIFrameWnd.h"

class CCustomDrawnMDIFrameWnd : public CBaseMDIFrameWnd
{
    Q_OBJECT
public:
    using CBaseMDIFrameWnd::CBaseMDIFrameWnd;
};
