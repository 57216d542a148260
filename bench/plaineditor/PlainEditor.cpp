// The start-up baseline: the least a Qt Widgets program does to show a text
// file, a plain text view with the file's text. It prints "first paint" at
// its first paint and closes.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

class PlainView : public QPlainTextEdit
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (m_seen)
            return;
        m_seen = true;
        std::fputs("first paint\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    PlainView view;
    view.setPlainText(QString::fromUtf8(f.readAll()));
    view.resize(1024, 768);
    view.show();
    return app.exec();
}
