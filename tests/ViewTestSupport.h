#pragma once
// Views of a collection type outside the main window: a data module on an
// empty folder and a host widget that stands in for the main window's client
// area. The caller owns what these make.
#include "TestSupport.h"
#include "frModule.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace TestSupport {

// A data module with its database open, in folder emptied first (null when
// the folder cannot be emptied).
inline std::unique_ptr<TDataMod> OpenDataModule(const QString& folder)
{
    if (!emptyFolder(folder))
        return nullptr;
    auto data = std::make_unique<TDataMod>(dataModOptions(folder));
    data->OpenDatabase();
    return data;
}

// A host with a vertical layout, of size when it is valid.
inline std::unique_ptr<QWidget> ViewHost(const QSize& size = QSize())
{
    auto host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    if (size.isValid())
        host->resize(size);
    return host;
}

// Shows type id in host as the main window does, its record table made first.
inline TModuleFrame* ShowModuleView(TDataMod& data, QWidget& host, const QString& id)
{
    data.EnsureRecordTable(id);
    auto* view = new TModuleFrame(data, &host);
    view->LoadModule(id);
    host.layout()->addWidget(view);
    view->ShowView();
    host.show();
    return view;
}

} // namespace TestSupport
