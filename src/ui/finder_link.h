#pragma once
#include <QObject>
#include <memory>

class FinderWindow;
class MainWindow;

// Ctrl+F in the main window opens the finder, made on first use; the main
// window's layout stays as it is.
class FinderLink : public QObject {
    Q_OBJECT
public:
    explicit FinderLink(MainWindow& mainWindow);
    ~FinderLink() override;

    void Show();
    // Nothing before the first Show.
    FinderWindow* Window() const { return window_.get(); }

private:
    MainWindow& main_;
    std::unique_ptr<FinderWindow> window_;
};
