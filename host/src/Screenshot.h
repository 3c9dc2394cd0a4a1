#pragma once
// A picture of the main window as the user sees it, with the dialogs open over it.

#include <QImage>

class QWidget;

QImage GrabWithDialogs(QWidget* main);
