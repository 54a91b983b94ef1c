#include "ui/chosen_entry.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// Watches an editable list for the two things that make it report
// "activated" for typed text: losing focus and Return/Enter.
// An event filter sees them before the field acts on them; the mark lasts
// until the event loop turns again, which the list's own synchronous
// "activated" never outlives.
class TypingWatch : public QObject {
public:
    explicit TypingWatch(QObject* parent) : QObject(parent) {}
    bool typing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool enter = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        if (enter || event->type() == QEvent::FocusOut) {
            typing = true;
            QTimer::singleShot(0, this, [this] { typing = false; });
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void OnEntryChosen(QComboBox& list, std::function<void(int)> onChosen)
{
    list.setInsertPolicy(QComboBox::NoInsert);
    auto* watch = new TypingWatch(&list);
    // The list takes focus-out itself and hands it to its field directly, so
    // both are watched.
    list.installEventFilter(watch);
    if (QLineEdit* field = list.lineEdit())
        field->installEventFilter(watch);
    QObject::connect(&list, &QComboBox::activated, &list, [watch, onChosen = std::move(onChosen)](int index) {
        if (!watch->typing)
            onChosen(index);
    });
}
