#pragma once
// The About box and the few product facts it shares with the Help commands.
#include "base/text/RFormat.h"

#include <QDialog>
#include <QString>

// The platform's word for this build, "(64-bit)".
QString GetPlatformText();

class TFormAbout : public QDialog
{
    Q_OBJECT

public:
    TFormAbout(QWidget *parent, Qt::WindowFlags flags);
};
