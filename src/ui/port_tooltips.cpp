#include "ui/port_tooltips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QStringList>

namespace {

const QString kAbsent = QStringLiteral("不存在");
const QString kNotTerminal = QStringLiteral("不是串口");
const QString kDenied = QStringLiteral("没有权限：sudo adduser $USER dialout，然后重新登录");

// Refreshes the list's tooltips when its popup is about to show.
class PopupWatch : public QObject {
public:
    PopupWatch(QComboBox& list, QObject* parent) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            RefreshPortTooltips(list_);
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox& list_;
};

}  // namespace

QString PortTooltip(const PortStatus& status)
{
    QString name = status.device;
    if (!status.systemLocation.isEmpty())
        name += QStringLiteral(" (%1)").arg(status.systemLocation);
    QStringList parts{name};
    if (!status.present)
        parts << (status.notTerminal ? kNotTerminal : kAbsent);
    if (!status.description.isEmpty())
        parts << status.description;
    if (status.accessDenied)
        parts << kDenied;
    return parts.join(QStringLiteral(" — "));
}

void RefreshPortTooltips(QComboBox& list)
{
    const QList<PortStatus> statuses = PortStatuses();
    for (const PortStatus& status : statuses) {
        const int index = status.port - 1;
        if (index < list.count())
            list.setItemData(index, PortTooltip(status), Qt::ToolTipRole);
    }
}

void KeepPortTooltipsCurrent(QComboBox& list)
{
    // Entries' tooltips show only in the open popup, so they are made when it
    // opens rather than at start-up, where looking for adapters would delay
    // the first frame. The popup's frame, not the view inside it, is what
    // shows and hides.
    QWidget* popup = list.view()->window();
    popup->installEventFilter(new PopupWatch(list, popup));
}
