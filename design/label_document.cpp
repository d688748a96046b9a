/*
 * Sits as the listener on one label model: a notice arrives in LabelModelChanged and leaves as
 * Changed, followed by the narrower signals its flags call for. TakeModel exchanges the model and
 * its undo list together.
 */
#include "design/label_document.h"

namespace pellanor {

LabelDocument::LabelDocument(QObject* parent)
    : QObject(parent), m_model(std::make_unique<CLabelModel>()), m_undo(std::make_unique<CLabelUndo>(*m_model))
{
    m_model->SetListener(this);
}

LabelDocument::~LabelDocument()
{
    m_model->SetListener(nullptr);
}

std::unique_ptr<CLabelModel> LabelDocument::TakeModel(std::unique_ptr<CLabelModel> model)
{
    if (!model)
        model = std::make_unique<CLabelModel>();
    // The old model goes back to the caller and must no longer call this document. Until then the
    // local pointer keeps it alive while the undo list built on it is replaced.
    m_model->SetListener(nullptr);
    std::swap(m_model, model);
    // The old list names the old label's components.
    m_undo = std::make_unique<CLabelUndo>(*m_model);
    m_model->SetListener(this);
    // Signals go out only once model, undo list and listener belong together, because slots may
    // read them at once.
    emit Replaced();
    LabelChanges everything;
    everything.what = LABEL_CHANGED_COMPONENTS | LABEL_CHANGED_SELECTION | LABEL_CHANGED_PAGE
        | LABEL_CHANGED_PRINT_SETTINGS | LABEL_CHANGED_CONNECTIONS | LABEL_CHANGED_PICTURES | LABEL_CHANGED_MODIFIED;
    emit Changed(everything);
    emit ModifiedChanged(m_model->Modified() != 0);
    emit UndoStateChanged(m_undo->CanUndo(), m_undo->CanRedo());
    return model;
}

void LabelDocument::LabelModelChanged(const LabelChanges& changes)
{
    emit Changed(changes);
    if (changes.Has(LABEL_CHANGED_MODIFIED))
        emit ModifiedChanged(m_model->Modified() != 0);
    if (changes.Has(LABEL_CHANGED_UNDO_STATE))
        emit UndoStateChanged(m_model->GetUndoState().canUndo, m_model->GetUndoState().canRedo);
}

} // namespace pellanor
