#include "ui/finder_link.h"

#include "ui/finder_window.h"
#include "ui/main_window.h"

#include <QKeySequence>
#include <QShortcut>

FinderLink::FinderLink(MainWindow& mainWindow) : main_(mainWindow)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &mainWindow);
    connect(shortcut, &QShortcut::activated, this, &FinderLink::Show);
}

FinderLink::~FinderLink() = default;

void FinderLink::Show()
{
    // Not a child of the main window: the main window is disabled while the
    // finder scans, and a child window would be disabled with it.
    if (!window_)
        window_ = std::make_unique<FinderWindow>(main_.context());
    window_->Open();
}
