#include "uPlacement.h"

#include "uAppConfig.h"

#include <QWidget>

namespace {

// Dialogs with a parent are windows too: the widget knows, the core does not.
void SetSectionFor(QWidget& window, TConfigStorage& config)
{
    if (window.isWindow())
        config.SetSection(TConfigStorage::FormSection(window));
    else
        config.SetSection(static_cast<const QObject&>(window));
}

bool IsSizeable(const QWidget& form) { return form.minimumSize() != form.maximumSize(); }

void LoadSize(QWidget& window, TConfigStorage& config)
{
    window.resize(config.ReadInteger(QStringLiteral("Width"), window.width()),
                  config.ReadInteger(QStringLiteral("Height"), window.height()));
}

void SaveSize(const QWidget& window, TConfigStorage& config)
{
    config.WriteInteger(QStringLiteral("Width"), window.width());
    config.WriteInteger(QStringLiteral("Height"), window.height());
}

void LoadFormPlacement(QWidget& form, TConfigStorage& config)
{
    QRect geometry = form.geometry();
    geometry.moveTo(config.ReadInteger(QStringLiteral("Left"), geometry.x()),
                    config.ReadInteger(QStringLiteral("Top"), geometry.y()));
    if (IsSizeable(form))
        geometry.setSize(QSize(config.ReadInteger(QStringLiteral("Width"), geometry.width()),
                               config.ReadInteger(QStringLiteral("Height"), geometry.height())));
    form.setGeometry(geometry);
    if (config.ReadBool(QStringLiteral("Maximized"), false))
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

void SaveFormPlacement(const QWidget& form, TConfigStorage& config)
{
    const bool maximized = form.isMaximized();
    config.WriteBool(QStringLiteral("Maximized"), maximized);
    if (maximized)
        return;
    const QRect geometry = form.geometry();
    config.WriteInteger(QStringLiteral("Left"), geometry.x());
    config.WriteInteger(QStringLiteral("Top"), geometry.y());
    config.WriteInteger(QStringLiteral("Width"), geometry.width());
    config.WriteInteger(QStringLiteral("Height"), geometry.height());
}

} // namespace

void LoadPlacement(QWidget* window, TConfigStorage& config)
{
    Q_ASSERT(window);
    SetSectionFor(*window, config);
    if (window->isWindow())
        LoadFormPlacement(*window, config);
    else
        LoadSize(*window, config);
}

void SavePlacement(QWidget* window, TConfigStorage& config)
{
    Q_ASSERT(window);
    SetSectionFor(*window, config);
    if (window->isWindow())
        SaveFormPlacement(*window, config);
    else
        SaveSize(*window, config);
}
