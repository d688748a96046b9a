#pragma once
// What the design surface's screenshot programs share to fill their labels.
#include "common/text/wide_field.h"
#include "model/label_model.h"

#include <QString>

namespace pellanor {

// Gives a text component one screen source with the content, as the
// attribute dialog would, and lets the label draw it anew.
inline void SetText(CLabelModel& label, CComponentManager* text, const QString& content)
{
    DataSource source(DSKIND_SCREEN);
    WriteWideField(source.Get<ScreenStruct>()->String, content);
    text->GetDataSourceList() = { source };
    text->PushAttrib();
    label.UpdateContent(text);
    label.ComponentEdited(text);
}

} // namespace pellanor
