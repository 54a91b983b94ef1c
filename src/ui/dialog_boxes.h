#pragma once
#include "operations/message_boxes.h"

class QWidget;

// Real modal boxes over the window; Show returns when the user presses OK.
class DialogBoxes : public MessageBoxes {
public:
    explicit DialogBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void Show(const QString& text, Icon icon, const QString& title) override;

private:
    QWidget* parent_;
};
