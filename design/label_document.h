#pragma once
// The label a view shows: owns the label model and turns the model's notices
// into signals, so that the views, rulers and boxes that show the label
// listen instead of asking.
#include "model/label_model.h"
#include "model/label_undo.h"

#include <QObject>

#include <memory>

namespace pellanor {

class LabelDocument : public QObject, private LabelModelListener {
    Q_OBJECT
public:
    explicit LabelDocument(QObject* parent = nullptr);
    ~LabelDocument() override;

    CLabelModel& Model() { return *m_model; }
    const CLabelModel& Model() const { return *m_model; }
    // The label's undo list (a new one comes with every model taken over).
    CLabelUndo& UndoList() { return *m_undo; }

    // Takes over a model (a reader's result); returns the one it held. Tells
    // Replaced and then Changed with every kind of change.
    std::unique_ptr<CLabelModel> TakeModel(std::unique_ptr<CLabelModel> model);

signals:
    void Changed(const pellanor::LabelChanges& changes);
    void ModifiedChanged(bool modified);
    void UndoStateChanged(bool canUndo, bool canRedo);
    // The model was swapped for another one.
    void Replaced();

private:
    void LabelModelChanged(const LabelChanges& changes) override;

    std::unique_ptr<CLabelModel> m_model;
    std::unique_ptr<CLabelUndo> m_undo;
};

} // namespace pellanor
