#pragma once
#include "operations/controls.h"
class QWidget;
// Builds the whole window into frmMain from the layout tables: caption, client size,
// window flags (no maximise button), grey background, fonts, window icon, every control
// with objectName/text/geometry/visibility/colours, the list entries, the indicator
// images stacked (imgConnected in front), the tab order and the start focus (txtFunID),
// then the status line under it all.
// Returns the controls that the operations use.
Controls BuildLayout(QWidget& frmMain);
// Moves the window to the centre of its screen (call after the first show or before).
void CentreOnScreen(QWidget& frmMain);
