/*
 * Shows each message in a modal QMessageBox, falling back to ApplicationTitle() when the title is
 * empty.
 */
#include "ui/dialog_boxes.h"

#include <QMessageBox>

void DialogBoxes::Show(const QString& text, Icon icon, const QString& title)
{
    QMessageBox box(icon == Icon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title.isEmpty() ? ApplicationTitle() : title, text, QMessageBox::Ok, parent_);
    box.exec();
}
