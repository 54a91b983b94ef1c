#pragma once
#include "operations/message_boxes.h"

#include <QList>
#include <functional>

// Message boxes for tests: each box is recorded instead of waiting for a click.
// An optional hook runs while the "box is open" (the place where a real box
// would spin its own event loop).
class RecordedBoxes : public MessageBoxes {
public:
    struct Box {
        QString text;
        Icon icon;
        QString title;
    };

    void Show(const QString& text, Icon icon, const QString& title) override
    {
        boxes.append({text, icon, title});
        if (whileOpen)
            whileOpen();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Box& b : boxes)
            out << b.text;
        return out;
    }

    QList<Box> boxes;
    std::function<void()> whileOpen;
};
