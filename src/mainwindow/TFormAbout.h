#pragma once
// The About box and the few product facts it shares with the Help commands.
#include <QDialog>
#include <QString>

// The product's name and version, as the title bar and the About box show them.
QString GetProductName();
QString GetProductVersion();
// The platform's word for this build, "(64-bit)".
QString GetPlatformText();

class TFormAbout : public QDialog
{
    Q_OBJECT

public:
    TFormAbout(QWidget *parent, Qt::WindowFlags flags);
};
