#pragma once
// The modeless Base Converter: one value in nine notations (decimal, hex,
// octal and binary integers, float, double, ASCII, EBCDIC and UTF-16 text).
// Typing into any field rewrites the other eight.
#include <QDialog>
#include <QRect>

#include <cstdio>

class QAbstractButton;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RCharSet;
struct RBaseConverterState;

class TFormBaseConverter : public QDialog
{
    Q_OBJECT

public:
    explicit TFormBaseConverter(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void ConvertValue(const QString &text, int kind, int field);
    void Reconvert();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream);
    // Takes geometry and visibility into the state block.
    void StoreState();
    static void ApplySavedGeometry(QDialog *dialog);
    static RBaseConverterState *State();
    // The byte order: 0 little endian, 1 big endian.
    static int ByteOrder();

    // The window refreshes its Tools menu when the dialog hides; the
    // current page's character set reads the ASCII field. Installed by the
    // main window.
    static inline void (*HiddenHook)() = nullptr;
    static inline RCharSet *(*CharSetHook)(int *endian) = nullptr;

    QLineEdit *Fields[9];
    QLabel *Labels[9];
    QLineEdit *EditDecimal, *EditHex, *EditOctal, *EditBinary, *EditFloat, *EditDouble,
        *EditAscii, *EditEbcdic, *EditUnicode;
    QFrame *Frame;
    QRadioButton *RadioLittleEndian;
    QRadioButton *RadioBigEndian;
    QDialogButtonBox *ButtonBox;
    QPushButton *ButtonClose;
    QPushButton *ButtonHelp;
    QAction *ActionHelp;

public slots:
    void on_EditDecimal_textEdited(const QString &text);
    void on_EditHex_textEdited(const QString &text);
    void on_EditOctal_textEdited(const QString &text);
    void on_EditBinary_textEdited(const QString &text);
    void on_EditFloat_textEdited(const QString &text);
    void on_EditDouble_textEdited(const QString &text);
    void on_EditAscii_textEdited(const QString &text);
    void on_EditEbcdic_textEdited(const QString &text);
    void on_EditUnicode_textEdited(const QString &text);
    void on_RadioLittleEndian_clicked(bool checked);
    void on_RadioBigEndian_clicked(bool checked);
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void SetOthers(int field, const QString *texts);
    void ShowBytes(const QByteArray &bytes, int field);
    void ShowInteger(int64_t value, int field);

    QString m_lastText;
    int m_lastKind = -1;
    int m_lastField = -1;
    int m_byteList = 0;
};
