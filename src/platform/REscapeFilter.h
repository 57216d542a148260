#pragma once
// Application-wide filter that sees Escape before Qt delivers it, so a long
// operation on the GUI thread can be cancelled. The event always goes on.
#include <QObject>
#include <functional>

class REscapeFilter : public QObject
{
    Q_OBJECT

public:
    explicit REscapeFilter(std::function<void()> onEscape, QObject *parent = nullptr);

    // Installs a filter on the application object (first in line) and returns it.
    static REscapeFilter *InstallOnApplication(std::function<void()> onEscape);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onEscape;
};
