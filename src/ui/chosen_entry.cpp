#include "ui/chosen_entry.h"

#include <QComboBox>
#include <QLineEdit>
#include <memory>

void OnEntryChosen(QComboBox& list, std::function<void(int)> onChosen)
{
    list.setInsertPolicy(QComboBox::NoInsert);

    // A fresh field whose signals reach us before the list's own handlers
    // (connections run in the order they were made): while the field reports
    // its edit, any "activated" comes from typing.
    auto* field = new QLineEdit(&list);
    if (QLineEdit* old = list.lineEdit()) {
        field->setAlignment(old->alignment());
        field->setText(old->text());
    }
    auto typing = std::make_shared<bool>(false);
    const auto startTyping = [typing] { *typing = true; };
    QObject::connect(field, &QLineEdit::editingFinished, &list, startTyping);
    QObject::connect(field, &QLineEdit::returnPressed, &list, startTyping);
    const QString text = field->text();
    list.setLineEdit(field);
    field->setText(text);
    const auto stopTyping = [typing] { *typing = false; };
    QObject::connect(field, &QLineEdit::editingFinished, &list, stopTyping);
    QObject::connect(field, &QLineEdit::returnPressed, &list, stopTyping);

    QObject::connect(&list, &QComboBox::activated, &list, [typing, onChosen = std::move(onChosen)](int index) {
        if (!*typing)
            onChosen(index);
    });
}
