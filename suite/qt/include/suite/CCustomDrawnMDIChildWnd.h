#pragma once
// The suite's MDI child frame with its own caption drawing. The desktop's window decorations (and
// the MDI area's) draw captions here, so it adds nothing to its base; frames derive from it to
// keep the suite's class structure.

#include "suite/CBaseMDIChildWnd.h"

class CCustomDrawnMDIChildWnd : public CBaseMDIChildWnd
{
    Q_OBJECT
public:
    using CBaseMDIChildWnd::CBaseMDIChildWnd;
};
