#pragma once
// The description of one toolbar (built-in or the user's): name, shown
// flag, items, the built-in item names and its stored form. The live
// toolbar, actions and widgets are plain object pointers the main window
// fills.
#include "base/containers/RStringList.h"
#include "config/records/RRecordIO.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <vector>

class QObject;

struct RToolBarItem
{
    QString name;
    QObject *action = nullptr; // not owned
    QObject *widget = nullptr; // not owned
};

class RToolBarInfo : public RConfigRecord<RToolBarInfo>
{
public:
    QString name;
    int32_t visible = 1;
    QObject *toolbar = nullptr; // not owned
    std::vector<RToolBarItem> items;
    RStringList defaultNames;
    int32_t layout[9] = {0, 0, 100, 16, 1, 0, 0, 0, 0};
    int32_t captured = 0;
    int32_t needsRebuild = 0;
    int32_t hasDefault = 1;
    int32_t customised = 0;
    int32_t deleted = 0;
    int32_t dropIndex = -1;
    int32_t dropX = -1;

    RToolBarInfo() = default;
    RToolBarInfo(const RToolBarInfo &) = delete;
    RToolBarInfo &operator=(const RToolBarInfo &) = delete;

    RToolBarInfo *Clone() const;
    // Stored form; a built-in toolbar the user did not change keeps no items.
    void Serialize(RStreamIO &io);

    // Installed by the main window: the built-in toolbar of a title, or null.
    static inline QObject *(*FindToolbarHook)(const QString &title) = nullptr;
};
