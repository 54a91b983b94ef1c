#pragma once
#include <QString>

// The one way the tool reports failures: a modal box with an OK button that
// the handler waits on. The window opens real boxes; tests record them.
class MessageBoxes {
public:
    enum class Icon { None, Exclamation };

    virtual ~MessageBoxes() = default;
    // An empty title shows the application's title.
    virtual void Show(const QString& text, Icon icon = Icon::None, const QString& title = {}) = 0;
};

// The title of every box without one of its own.
inline QString ApplicationTitle() { return QStringLiteral("CO2传感器工具"); }
