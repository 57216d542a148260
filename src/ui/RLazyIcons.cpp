// Built into the program as a static plugin: QIcon::addFile asks the icon
// engine plugins by file suffix, so the designer forms, the style and every
// other caller get the deferred decoding without changes of their own.
#define QT_STATICPLUGIN
#include "ui/RLazyIcons.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QPainter>
#include <QPixmap>
#include <QtPlugin>

#include <vector>

namespace {

// Set while a deferred icon decodes through Qt's own engine, which the
// plugin must then leave to Qt.
thread_local bool tDecoding = false;

class RLazyIconEngine : public QIconEngine
{
public:
    RLazyIconEngine() = default;

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode,
                 QIcon::State state) override
    {
        if (fileName.isEmpty())
            return;
        if (m_decoded)
            AddToDecoded(fileName, size, mode, state);
        else
            m_files.push_back({fileName, size, mode, state});
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        Decoded().addPixmap(pixmap, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // At ratio 1 the icon hands the engine's own pixmap through.
        return Decoded().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QIcon &icon = Decoded();
        if (qApp && qApp->devicePixelRatio() > 1.0)
            return icon.pixmap(size, 1.0, mode, state).size();
        return icon.actualSize(size, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio()
                                   : (qApp ? qApp->devicePixelRatio() : 1.0);
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Decoded().availableSizes(mode, state);
    }
    // As Qt's engine: not null once a file is added, even a missing one.
    bool isNull() override { return m_decoded ? m_icon.isNull() : m_files.empty(); }
    QString key() const override { return QStringLiteral("RLazyIconEngine"); }
    QIconEngine *clone() const override { return new RLazyIconEngine(*this); }

private:
    RLazyIconEngine(const RLazyIconEngine &other) = default;

    struct File
    {
        QString name;
        QSize size;
        QIcon::Mode mode;
        QIcon::State state;
    };

    void AddToDecoded(const QString &name, const QSize &size, QIcon::Mode mode,
                      QIcon::State state)
    {
        const bool was = tDecoding;
        tDecoding = true;
        m_icon.addFile(name, size, mode, state);
        tDecoding = was;
    }

    QIcon &Decoded()
    {
        if (!m_decoded) {
            m_decoded = true;
            for (const File &file : m_files)
                AddToDecoded(file.name, file.size, file.mode, file.state);
            m_files.clear();
        }
        return m_icon;
    }
    std::vector<File> m_files;
    QIcon m_icon;
    bool m_decoded = false;
};

} // namespace

class RLazyIconsPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "RLazyIconsPlugin.json")
public:
    QIconEngine *create(const QString &) override
    {
        // Empty: QIcon then adds the file with its size, mode and state.
        return tDecoding ? nullptr : new RLazyIconEngine;
    }
};

#include "RLazyIcons.moc"

void InstallLazyIcons()
{
    static const bool installed = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_RLazyIconsPlugin());
        return true;
    }();
    (void)installed;
}
