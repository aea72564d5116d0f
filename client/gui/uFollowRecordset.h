#pragma once
// followRecordset, shared by the grid's two views (TGridView, TCardView):
// keeps a view's focused record and a record set's current record together,
// both ways. A store the record set refuses on moving is reported through the
// view's errorOccurred and the view goes back to the record being edited.
//
// View is a QObject with SetCurrentSourceRow(int) and the signals
// currentSourceRowChanged(int) and errorOccurred(QString). links holds the
// connections made (the previous ones are dropped first); it belongs to the
// view. The connections end with the view or the record set, whichever goes
// first; neither is owned here. records null: the view follows nothing.
#include "uDbEngine.h"
#include "uError.h"

#include <QList>
#include <QObject>
#include <utility>

template <typename View>
void followRecordset(View* view, TDbRecordset* records, QList<QMetaObject::Connection>& links)
{
    for (const QMetaObject::Connection& c : std::as_const(links))
        QObject::disconnect(c);
    links.clear();
    if (!records)
        return;
    links << QObject::connect(records, &TDbRecordset::currentChanged, view, [view](int row) { view->SetCurrentSourceRow(row); });
    links << QObject::connect(view, &View::currentSourceRowChanged, records, [view, records](int row) {
        if (records->RecNo() == row)
            return;
        try {
            records->SetRecNo(row);
        } catch (const Exception& e) {
            emit view->errorOccurred(e.message());
            view->SetCurrentSourceRow(records->RecNo());
        }
    });
    view->SetCurrentSourceRow(records->RecNo());
}
