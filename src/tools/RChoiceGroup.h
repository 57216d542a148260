#pragma once
// A titled pair of radio buttons, as the tool dialogs show them: above all
// the Range group (entire file or selection) and the Endian group (little
// or big endian).
#include <QGroupBox>

class QRadioButton;

class RChoiceGroup : public QGroupBox
{
    Q_OBJECT

public:
    // "GroupRange": RadioFile and RadioSelection, also handed out through
    // file and selection when given.
    static RChoiceGroup *Range(QWidget *parent, QRadioButton **file, QRadioButton **selection,
                               const QString &fileText = QStringLiteral("E&ntire File"));
    // "GroupEndian": RadioEndianLittle and RadioEndianBig.
    static RChoiceGroup *Endian(QWidget *parent, QRadioButton **little, QRadioButton **big);

    RChoiceGroup(QWidget *parent, const char *name, const QString &title, const char *firstName,
                 const QString &firstText, const char *secondName, const QString &secondText,
                 QRadioButton **firstOut = nullptr, QRadioButton **secondOut = nullptr);

    // Range: the selection is offered only when the page has one, and is
    // checked when wanted then. fileNeedsSelection greys the file choice
    // too while it is the only one.
    void OfferSelection(bool selection, bool useSelection, bool fileNeedsSelection);
    void CheckSecond(bool second);

    QRadioButton *first;
    QRadioButton *second;
};
