#include "lang/builtins/RStateAccess.h"
#include <atomic>

RStateAccess::~RStateAccess() = default;

int RStateAccess::OpenPageCount()
{
    return 0;
}

TFormEdit *RStateAccess::CurrentPage()
{
    return nullptr;
}

RFile *RStateAccess::PageFile(TFormEdit *)
{
    return nullptr;
}

QString RStateAccess::PageFileName(TFormEdit *)
{
    return QString();
}

RCompile *RStateAccess::PageTemplateCompile(TFormEdit *)
{
    return nullptr;
}

QString RStateAccess::PageTemplateFileName(TFormEdit *)
{
    return QString();
}

Rint64 RStateAccess::SavedPosition(TFormEdit *)
{
    return 0;
}

void RStateAccess::SetSavedPosition(TFormEdit *, Rint64) {}

RPageViewState RStateAccess::ViewState(TFormEdit *)
{
    return RPageViewState();
}

static std::atomic<int> gStateAccessWheelSpeed{3};

int RStateAccess::MouseWheelScrollSpeed()
{
    return gStateAccessWheelSpeed.load();
}

void RStateAccess::SetMouseWheelScrollSpeed(int speed)
{
    gStateAccessWheelSpeed.store(speed);
}

static std::atomic<RStateAccess *> gStateAccess{nullptr};

RStateAccess *RStateAccess::Get()
{
    static RStateAccess fallback;
    RStateAccess *access = gStateAccess.load();
    return access ? access : &fallback;
}

void RStateAccess::Install(RStateAccess *access)
{
    gStateAccess.store(access);
}
